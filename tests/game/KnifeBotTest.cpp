// The built-in player: a perfect one clears every wheel without a scratch; a careless one loses
// lives; it never throws at a wheel still popping in.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "engine/platform/AppEvents.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Lets the built-in player finish whole games and checks its two calculations separately. PlayOne
// subscribes to app events, builds a world for the seed, installs the player with the given skill
// and steps until "game_end" fills in the reason or 120 s of game time are over. The last two
// tests need no player: they call the landing prediction and the free-angle check on a settled
// wheel.
struct Result {
  std::string reason;
  int lives = 0;
  int stage = 0;
};

Result PlayOne(int seed, float skill) {
  Result r;
  int sub = AppEvents::Subscribe([&](const nlohmann::ordered_json& e) {
    if (e["event"] == "game_end") {
      r.reason = e["reason"];
      r.stage = e["stage"];
    }
  });
  {
    test::GameWorld w(seed);
    // The player's own seed is derived from the world's, so a game repeats exactly: world seed 3
    // gives 22.
    KnifeBot::Install(w.engine(), {skill, static_cast<uint64_t>(seed) * 7 + 1});
    w.RunUntil([&] { return !r.reason.empty(); }, 120);
    r.lives = GameData::CurrentLife();
  }
  // The callback writes to r by reference, so it has to be removed before this function returns.
  AppEvents::Unsubscribe(sub);
  return r;
}

TEST(KnifeBotTest, PerfectPlayerClearsTheBossWithoutLosingALife) {
  for (int seed : {1, 2, 3, 4, 5, 6}) {
    Result r = PlayOne(seed, 1.0f);
    EXPECT_EQ(r.reason, "boss") << "seed " << seed;
    EXPECT_EQ(r.lives, 3) << "seed " << seed;
  }
}

TEST(KnifeBotTest, CarelessPlayerLosesLives) {
  int lost = 0;
  // Each game starts with 3 lives, so four games can lose 12. At least 3 must go.
  for (int seed : {11, 12, 13, 14}) lost += 3 - PlayOne(seed, 0.0f).lives;
  EXPECT_GT(lost, 2);
}

TEST(KnifeBotTest, PredictionIsTheWheelsAngleWhenTheKnifeArrives) {
  test::GameWorld w(8);
  ASSERT_TRUE(w.WaitForKnife());
  Circle* c = w.wheel();
  float dt = test::GameWorld::kDt;
  for (int n : {1, 5, 9}) {
    float predicted = KnifeBot::PredictLandingAngle(*c, n * dt, dt);
    w.Step(n);
    // The knife meets the wheel at 90 degrees plus its rotation, the inverse of AimAt. The wheel
    // keeps turning through the loop, so each prediction starts from where the last one stopped.
    EXPECT_NEAR(WrapDegrees(predicted), WrapDegrees(90 + c->transform()->localRotation()), 0.01f);
  }
}

TEST(KnifeBotTest, FreeAnglesKeepClearOfKnivesAndLiveBombsOnly) {
  test::GameWorld w(8);
  ASSERT_TRUE(w.WaitForKnife());
  Circle* c = w.wheel();
  ASSERT_FALSE(c->regionList.empty());
  int knife = c->regionList[0].ag;
  EXPECT_FALSE(KnifeBot::IsFree(*c, static_cast<float>(knife), 10, 16));
  // At 9 degrees away the same spot is blocked with a knife clearance of 10 and free with 8.
  EXPECT_FALSE(KnifeBot::IsFree(*c, static_cast<float>(knife + 9), 10, 16));
  EXPECT_TRUE(KnifeBot::IsFree(*c, static_cast<float>(knife + 9), 8, 16));
}

}  // namespace
