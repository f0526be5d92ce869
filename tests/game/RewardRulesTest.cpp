// The reward holders: the SpLevel and box-break rewards and the generated reward items.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "game/G_Configs.h"
#include "game/G_SpRewardConfig.h"
#include "game/RandomController.h"
#include "persistence/PlayerInfo.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Tests give the entries of a list different amounts, so the amount that comes back tells which
// entry was picked.
std::shared_ptr<SpLevelRewardItem> Reward(float amount, int weight = 1, ItemType type = ItemType::Gold) {
  auto r = std::make_shared<SpLevelRewardItem>();
  r->amount = amount;
  r->Weight = weight;
  r->type = type;
  return r;
}

// Each test gets its own Engine with both holders already in the active scene. The scene owns them
// and sp_ and rc_ only point at them. stores_ is declared before engine_, so it is built first and
// destroyed last.
class RewardRulesTest : public ::testing::Test {
 protected:
  RewardRulesTest() {
    Scene& s = *engine_.Scenes().ActiveScene();
    sp_ = s.CreateObject("Sp")->AddComponent<G_SpRewardConfig>();
    rc_ = s.CreateObject("Rc")->AddComponent<RandomController>();
  }
  test::TempStores stores_;
  Engine engine_;
  G_SpRewardConfig* sp_ = nullptr;
  RandomController* rc_ = nullptr;
};

// Creating a second holder must leave instance on the first, or readers of instance would switch
// to another set of reward lists.
TEST_F(RewardRulesTest, HoldersRegisterTheFirstInstance) {
  EXPECT_EQ(G_SpRewardConfig::instance.get(), sp_);
  EXPECT_EQ(RandomController::instance.get(), rc_);
  auto* second = engine_.Scenes().ActiveScene()->CreateObject("Sp2")->AddComponent<G_SpRewardConfig>();
  EXPECT_NE(G_SpRewardConfig::instance.get(), second);
}

// Argument 1 reads the money list and 2 the gold list. The pick is weighted, so one draw would
// prove little about weight 0; hence the 30 draws. An empty list gives null, which a caller has to
// expect.
TEST_F(RewardRulesTest, SpLevelRewardPicksFromTheListOfItsType) {
  sp_->moneyConfigList = {Reward(0.5f, 1, ItemType::Money)};
  sp_->goldConfigList = {Reward(300, 1), Reward(400, 0)};
  EXPECT_FLOAT_EQ(sp_->GetOneSpLeveLRewardByType(1)->amount, 0.5f);
  for (int i = 0; i < 30; ++i) EXPECT_FLOAT_EQ(sp_->GetOneSpLeveLRewardByType(2)->amount, 300) << "weight 0 is never picked";
  sp_->goldConfigList.clear();
  EXPECT_EQ(sp_->GetOneSpLeveLRewardByType(2), nullptr);
}

// The order matters: gold is asked for once while its list is still empty, to see the 3000
// fallback, and again after it is filled. With the guide flag set, money gives 3 although no list
// has entries.
TEST_F(RewardRulesTest, BoxBreakRewardByTypeGuideAndMoneyBracket) {
  EXPECT_FLOAT_EQ(sp_->GetBreakRewardByType(ItemType::Money, true), 3);
  EXPECT_FLOAT_EQ(sp_->GetBreakRewardByType(ItemType::Gold, false), 3000) << "nothing to pick";
  sp_->goldBoxBreakReward = {Reward(1200)};
  EXPECT_FLOAT_EQ(sp_->GetBreakRewardByType(ItemType::Gold, false), 1200);
  for (int b = 0; b < 4; ++b) sp_->moneyBoxBreakReward.push_back({"b" + std::to_string(b), {Reward(0.1f * (b + 1))}});
  // Lower bounds belong to their bracket: 19.9 still reads b0, while 20 reads b1, 50 reads b2 and
  // 80 reads b3. Balances outside the brackets, such as -1 and 95, give 0 instead of the nearest
  // bracket's reward.
  struct Case {
    float money, reward;
  } cases[] = {{0, 0.1f}, {19.9f, 0.1f}, {20, 0.2f}, {49, 0.2f}, {50, 0.3f}, {80, 0.4f}, {89.9f, 0.4f}, {95, 0}, {-1, 0}};
  for (const Case& c : cases) {
    PlayerInfo::SetPlayerMoney(c.money);
    EXPECT_FLOAT_EQ(sp_->GetBreakRewardByType(ItemType::Money, false), c.reward) << c.money;
  }
}

TEST_F(RewardRulesTest, RewardItemsByMoneyBracket) {
  PlayerInfo::SetPlayerMoney(10);
  for (int i = 0; i < 20; ++i) {
    auto items = rc_->GenerateReward(3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].type, 1);
    EXPECT_FLOAT_EQ(items[0].value, G_Configs::Money);
  }
  PlayerInfo::SetPlayerMoney(50);
  EXPECT_TRUE(rc_->GenerateReward(3).empty()) << "exactly 50 falls between the brackets";
  PlayerInfo::SetPlayerMoney(79.995f);
  // Each matching bracket adds the full count asked for, 2 + 2 = 4, so the result can be longer
  // than the request, just as it is empty at 50.
  EXPECT_EQ(rc_->GenerateReward(2).size(), 4u) << "79.99 .. 80 is in two brackets";
  PlayerInfo::SetPlayerMoney(85);
  for (const RewardItem& it : rc_->GenerateReward(6)) {
    EXPECT_EQ(it.type, 2);
    EXPECT_GE(it.value, G_Configs::GoldMin);
    EXPECT_LE(it.value, G_Configs::GoldMax);
    EXPECT_EQ(it.value, static_cast<float>(static_cast<int>(it.value))) << "a whole number of gold";
  }
  PlayerInfo::SetPlayerMoney(77);
  auto items = rc_->GenerateReward(5);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3].type, 1) << "the fourth item of this bracket is always money";
  EXPECT_EQ(items[4].type, 2);
}

}  // namespace
