// Both rivals get the same wheels from one match seed: the program and layout indices come from
// the seeded draw, the game-begin parameters carry them, and different seeds differ somewhere.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GameWorld.h"
#include "engine/platform/AppEvents.h"
#include "util/SeededRandom.h"

using namespace bd;
using namespace bd::engine;

namespace {

struct Played {
  std::vector<GamePlayManager::WheelRecord> wheels;
  GameParam param;
  std::vector<int> knifeAngles;  // pre-placed knives of the first wheel
};

// Plays a game with a perfect bot and keeps what the wheels drew.
Played Play(int seed) {
  test::GameWorld w(seed);
  KnifeBot::Install(w.engine(), {1.0f, 99});
  Played out;
  w.RunUntil([&] {
    Circle* c = w.wheel();
    if (c && out.knifeAngles.empty() && GameData::Stage() == 1)
      for (const RegionItem& r : c->regionList) out.knifeAngles.push_back(r.ag);
    return w.manager()->gameEnded();
  }, 120);
  out.wheels = w.manager()->wheels();
  out.param = APIManager::Instance->playerData.CurrentGameParam();
  return out;
}

bool SameWheels(const std::vector<GamePlayManager::WheelRecord>& a, const std::vector<GamePlayManager::WheelRecord>& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i].stage != b[i].stage || a[i].levelHardConfig != b[i].levelHardConfig ||
        a[i].levelKnifeConfig != b[i].levelKnifeConfig || a[i].totalKnife != b[i].totalKnife)
      return false;
  return n > 0;
}

TEST(SeededWheelTest, IndicesAreTheSeededDrawOfTheMatchSeed) {
  const int seed = 4242;
  test::GameWorld w(seed);
  w.Step(3);
  Circle* c = w.wheel();
  ASSERT_NE(c, nullptr);
  int n = static_cast<int>(c->levelHardConfig.size());
  int k = static_cast<int>(c->levelKnifeConfig.size());
  ASSERT_GE(n, 3);
  ASSERT_GE(k, 3);
  const auto& rec = w.manager()->wheels().at(0);
  EXPECT_EQ(rec.levelHardConfig, SeededDraw(0, n, seed));
  EXPECT_EQ(rec.levelKnifeConfig, SeededDraw(0, k, seed));
  EXPECT_EQ(c->currentHardIndex, rec.levelKnifeConfig);
  // What the game-begin report will carry.
  const GameParam& p = APIManager::Instance->playerData.CurrentGameParam();
  EXPECT_EQ(p.levelHardConfig, rec.levelHardConfig);
  EXPECT_EQ(p.levelKnifeConfig, rec.levelKnifeConfig);
  // The layout drawn is the one placed: its angles are the recorded knife arcs.
  std::multiset<int> placed, layout(c->levelKnifeConfig[rec.levelKnifeConfig].KnifeAngles.begin(),
                                    c->levelKnifeConfig[rec.levelKnifeConfig].KnifeAngles.end());
  for (const RegionItem& r : c->regionList)
    if (r.type == ItemType::Knife) placed.insert(r.ag);
  EXPECT_EQ(placed, layout);
}

TEST(SeededWheelTest, SameSeedSameWheelsDifferentSeedsDiffer) {
  Played a = Play(17), b = Play(17);
  ASSERT_EQ(a.wheels.size(), 5u) << "a perfect player reaches the boss";
  EXPECT_TRUE(SameWheels(a.wheels, b.wheels));
  EXPECT_EQ(a.knifeAngles, b.knifeAngles);
  EXPECT_EQ(a.param.levelHardConfig, b.param.levelHardConfig);
  EXPECT_EQ(a.param.levelKnifeConfig, b.param.levelKnifeConfig);
  // Seeds chosen so that the first wheel's draw over three entries differs.
  int other = 18;
  while (SeededDraw(0, 3, other) == SeededDraw(0, 3, 17)) ++other;
  Played c = Play(other);
  EXPECT_FALSE(SameWheels(a.wheels, c.wheels));
  EXPECT_NE(a.knifeAngles, c.knifeAngles);
}

TEST(SeededWheelTest, GameEndReportCarriesSeedAndWheels) {
  std::vector<nlohmann::ordered_json> ends;
  int sub = AppEvents::Subscribe([&](const nlohmann::ordered_json& e) {
    if (e["event"] == "game_end") ends.push_back(e);
  });
  {
    test::GameWorld w(5150);
    KnifeBot::Install(w.engine(), {1.0f, 3});
    w.RunUntil([&] { return !ends.empty(); }, 120);
  }
  AppEvents::Unsubscribe(sub);
  ASSERT_EQ(ends.size(), 1u);
  const auto& e = ends[0];
  EXPECT_EQ(e["seed"], 5150);
  EXPECT_EQ(e["reason"], "boss");
  EXPECT_EQ(e["stage"], 5);
  EXPECT_EQ(e["score"].get<int>(), e["knife_score"].get<int>() + e["time_score"].get<int>() +
                                       e["lives_score"].get<int>() + e["combo_score"].get<int>());
  ASSERT_EQ(e["wheels"].size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e["wheels"][i]["stage"], i + 1);
  EXPECT_GE(e["knives_thrown"].get<int>(), 6 + 7 + 8 + 9);
}

}  // namespace
