// The boss: the difficulty row chosen by level, the bag of bosses not yet beaten, and the boss
// stage itself with its banners.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GameWorld.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "persistence/LocalDataTool.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Plays the boss part of a game in a real GameWorld. The constructor waits for the first knife and
// subscribes to app events, keeping each "game_end" in ends_; the destructor unsubscribes, because
// the callback captures the fixture. Some tests put their own pool or rows into the manager and
// ask it for indexes directly, while the others walk to stage 5 with GoToBoss and finish it with
// ClearBoss. Both ways go through the same stored bag, so within one test each beaten boss changes
// what later calls find there.
class BossTest : public ::testing::Test {
 protected:
  BossTest() {
    sub_ = AppEvents::Subscribe([this](const nlohmann::ordered_json& e) {
      if (e["event"] == "game_end") ends_.push_back(e);
    });
    EXPECT_TRUE(w_.WaitForKnife());
    m_ = w_.manager();
  }
  ~BossTest() override { AppEvents::Unsubscribe(sub_); }
  void PoolOf(int n) {
    std::vector<Bosses> pool;
    // Each entry reuses the first boss's template, so the pool must still hold at least one boss
    // when this runs. Only the names differ.
    for (int i = 0; i < n; ++i) pool.push_back({"BOSS " + std::to_string(i), m_->BossTemplates[0].BossTemplate});
    m_->BossTemplates = pool;
  }
  // The bag holds one-based boss numbers, so pool index 1 is stored as 2. The key has to keep this
  // exact spelling to reach the stored array.
  static std::vector<int> Bag() { return LocalDataTool::GetIntArray("BossResIndexAarry"); }
  // Plays the boss stage to its end: its last knife lands.
  void ClearBoss() {
    Circle* boss = w_.wheel();
    // Lowering the total to the knives already issued makes the waiting knife the last one, so a
    // single landing clears the wheel.
    boss->totalKnife = m_->totalSpawnKnife();
    int free = 0;
    for (int a = 0; a < 360; ++a)
      if (KnifeBot::IsFree(*boss, static_cast<float>(a), 20, 20)) {
        free = a;
        break;
      }
    w_.AimAt(free);
    ASSERT_TRUE(w_.ThrowAndSettle());
    ASSERT_TRUE(w_.RunUntil([&] { return !ends_.empty(); }, 5));
  }
  void GoToBoss() {
    // Waiting after each NextLevel lets the new wheel settle before the next jump. From stage 1
    // the loop runs three times and leaves the game on stage 4.
    while (GameData::Stage() < 4) {
      m_->NextLevel();
      ASSERT_TRUE(w_.WaitForKnife());
    }
    m_->NextLevel();  // stage 5: the banner, then the boss wheel
  }

  // Declared first, so it is destroyed last: the event list outlives neither the world nor its
  // stores, and the unsubscribe in the destructor body comes before both.
  test::GameWorld w_{77};
  GamePlayManager* m_ = nullptr;
  std::vector<nlohmann::ordered_json> ends_;
  int sub_ = 0;
};

TEST_F(BossTest, DifficultyRowByLevel) {
  // A row is first level, last level, and a one-based select. Level 15 falls in the second row,
  // whose select 3 gives index 2; level 4 gets 2 - 1 = 1.
  m_->bossLevelConfig = {{1, 10, 2}, {11, 20, 3}};
  EXPECT_EQ(m_->GetBossConfigIndexByLevel(15), 2);
  EXPECT_EQ(m_->GetBossConfigIndexByLevel(30), 2) << "beyond the last row: the last row's select";
  EXPECT_EQ(m_->GetBossConfigIndexByLevel(4), 1);
  m_->bossLevelConfig = {{1, 5, 2}, {11, 20, 3}};
  EXPECT_EQ(m_->GetBossConfigIndexByLevel(8), 0) << "a level in no row selects entry 1";
  m_->bossLevelConfig = {BossLevelConfig{}};
  EXPECT_EQ(m_->GetBossConfigIndexByLevel(1), 0) << "a new row covers level 1 and selects entry 1";
  m_->bossLevelConfig.clear();
  // With no rows at all the answer is 1, unlike the 0 that a gap between rows gives.
  EXPECT_EQ(m_->GetBossConfigIndexByLevel(15), 1);
}

TEST_F(BossTest, PoolAsLargeAsTheLevelPicksByLevel) {
  PoolOf(20);
  // With 20 bosses for level 15 the level itself picks: index 15 - 1 = 14. The bag is not
  // consulted, so nothing is stored.
  EXPECT_EQ(m_->GetBossResIndexByLevel(15), 14);
  EXPECT_TRUE(Bag().empty());
}

TEST_F(BossTest, FreshBagIsAShuffledCycleOfThePool) {
  PoolOf(5);
  int r = m_->GetBossResIndexByLevel(15);
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 5);
  std::vector<int> bag = Bag();
  ASSERT_EQ(bag.size(), 5u);
  std::vector<int> sorted = bag;
  std::sort(sorted.begin(), sorted.end());
  // Sorting a copy shows that every number from 1 to 5 is there exactly once, while the original
  // order is kept for the next check.
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5}));
  for (size_t i = 0; i < bag.size(); ++i) EXPECT_NE(bag[i], static_cast<int>(i) + 1) << "a single cycle moves everyone";
  // Choosing a boss leaves it in the bag. Only beating it takes it out, so asking again without a
  // win may give the same one.
  EXPECT_NE(std::find(bag.begin(), bag.end(), r + 1), bag.end());
}

TEST_F(BossTest, ABeatenBossComesAgainOnlyAfterAllOthers) {
  PoolOf(5);
  std::set<int> beaten;
  for (int round = 0; round < 5; ++round) {
    int r = m_->GetBossResIndexByLevel(15);
    EXPECT_EQ(beaten.count(r), 0u) << "boss " << r << " came back too soon";
    beaten.insert(r);
    // Beating it: the boss stage's NextLevel takes it out of the bag.
    PlayerPrefs::SetInt("BossResIndex", r);
    GameData::SetStage(5);
    m_->NextLevel();
    // Five bosses less one per finished round: 4 after the first, 0 after the fifth. That empty
    // bag is what the refill check below starts from.
    EXPECT_EQ(Bag().size(), static_cast<size_t>(4 - round));
  }
  EXPECT_EQ(beaten.size(), 5u);
  m_->GetBossResIndexByLevel(15);
  EXPECT_EQ(Bag().size(), 5u) << "an empty bag refills";
}

TEST_F(BossTest, BagFromALargerOldPoolKeepsOnlyExistingBosses) {
  PoolOf(3);
  // In a pool of three only the numbers 1 to 3 exist, so 7 and 9 must be dropped and 2 remains,
  // which is index 1. The reduced bag is also written back.
  LocalDataTool::SetIntArray("BossResIndexAarry", {7, 2, 9});
  for (int i = 0; i < 20; ++i) EXPECT_EQ(m_->GetBossResIndexByLevel(15), 1);
  EXPECT_EQ(Bag(), (std::vector<int>{2}));
}

TEST_F(BossTest, BossStagePlaysTheRowsDifficultyWithItsOwnLook) {
  GoToBoss();
  ASSERT_TRUE(m_->obj_bossFightStart);
  EXPECT_TRUE(m_->obj_bossFightStart->activeSelf());
  ASSERT_TRUE(m_->bossFightStartArmature);
  EXPECT_EQ(m_->bossFightStartArmature->currentAnimation(), "newAnimation");
  // 60 frames are 1 s, halfway through the banner.
  w_.Step(60);
  EXPECT_FALSE(w_.wheel()) << "the boss comes after the 2 s banner";
  ASSERT_TRUE(w_.WaitForKnife(3));
  EXPECT_FALSE(m_->obj_bossFightStart->activeSelf());
  Circle* boss = w_.wheel();
  EXPECT_TRUE(boss->isBoss);
  int row = m_->GetBossConfigIndexByLevel(15);
  // Difficulty and look come from two tables with separate indexes: the knife count and programs
  // from the row chosen by level, the name and template from the boss drawn from the pool.
  const Circle* proto = m_->BossConfigTemplates.at(row).BossTemplate.Prototype<Circle>();
  EXPECT_EQ(boss->totalKnife, proto->totalKnife);
  EXPECT_EQ(boss->levelHardConfig.size(), proto->levelHardConfig.size());
  // The default of -1 makes a missing key fail the next assertion before it could be used as an
  // index.
  int r = PlayerPrefs::GetInt("BossResIndex", -1);
  ASSERT_GE(r, 0);
  EXPECT_EQ(m_->currentBossName, m_->BossTemplates[r].Bossname);
  EXPECT_EQ(m_->lblStage->text(), m_->currentBossName);
  EXPECT_EQ(boss->gameObject()->name(), m_->BossTemplates[r].BossTemplate.name()) << "its own look";
  // A bomb from stage 3 on, the boss included.
  EXPECT_TRUE(std::any_of(boss->regionList.begin(), boss->regionList.end(),
                          [](const RegionItem& i) { return i.type == ItemType::Boom; }));
}

TEST_F(BossTest, RowBeyondTheTableKeepsTheBossOwnSettings) {
  // One row covers levels 1 to 99, and its select 9 means index 8.
  m_->bossLevelConfig = {{1, 99, 9}};
  GoToBoss();
  ASSERT_TRUE(w_.RunUntil([&] { return w_.wheel() && w_.wheel()->IsStarted(); }, 3));
  int r = PlayerPrefs::GetInt("BossResIndex", -1);
  const Circle* own = m_->BossTemplates[r].BossTemplate.Prototype<Circle>();
  EXPECT_EQ(w_.wheel()->totalKnife, own->totalKnife);
  EXPECT_EQ(w_.wheel()->levelHardConfig.size(), own->levelHardConfig.size());
}

TEST_F(BossTest, ClearingTheBossEndsTheGameWithTheEndBanner) {
  GoToBoss();
  ASSERT_TRUE(w_.WaitForKnife(3));
  int before = GameData::LevelTimes();
  // Taken after the boss was chosen, since choosing is what fills the bag. Beating the boss must
  // then remove exactly one entry.
  size_t bag = Bag().size();
  ClearBoss();
  EXPECT_EQ(ends_[0]["reason"], "boss");
  EXPECT_EQ(GameData::LevelTimes(), before + 1);
  EXPECT_EQ(Bag().size(), bag - 1);
  EXPECT_FALSE(GameData::isGameOver) << "this path does not set the game-over flag";
  ASSERT_TRUE(m_->bossEnd);
  EXPECT_FALSE(m_->bossEnd->activeSelf()) << "hidden again when the result opens";
  // No knife is left, so the countdown holds.
  float t = m_->current_time;
  w_.Step(60);
  EXPECT_EQ(m_->current_time, t);
}

}  // namespace
