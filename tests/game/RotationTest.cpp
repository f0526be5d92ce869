// Rotation programs on a real wheel: the order of the steps, relative turns, and the prediction
// the bot relies on matching what the wheel then does.
#include <gtest/gtest.h>

#include <vector>

#include "GameWorld.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/tween/AnimationCurve.h"

using namespace bd;
using namespace bd::engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class RotationTest : public ::testing::Test {
 protected:
  // A wheel with one program of `steps` steps of `seconds` each, turning +10 degrees per step
  // times (index + 1), so that every step is told apart by how far it turns.
  Circle* MakeWheel(int steps, float seconds = 0.25f) {
    GameObject* obj = engine_.Scenes().ActiveScene()->CreateObject("Wheel");
    obj->AddComponent<CircleCollider2D>();
    return obj->AddComponent<Circle>([&](Circle& c) {
      HardLevel program;
      for (int i = 0; i < steps; ++i)
        program.rotationConfig.push_back({seconds, 10.0f * static_cast<float>(i + 1), AnimationCurve::Linear(0, 0, 1, 1)});
      c.levelHardConfig = {program};
    });
  }
  // The step indices the wheel plays over `frames` frames, each listed once when it begins.
  std::vector<int> PlayedSteps(Circle* wheel, int frames) {
    std::vector<int> played;
    float last = -1;
    for (int i = 0; i < frames; ++i) {
      engine_.Step(kDt);
      // A new step: its tween started over.
      float e = wheel->RotationStepElapsed();
      if (wheel->IsTurning() && (last < 0 || e < last)) played.push_back(wheel->currentRoationIndex);
      last = e;
    }
    return played;
  }

  test::TempStores stores_;
  Engine engine_;
};

TEST_F(RotationTest, FourStepsPlayTwoThreeZeroOne) {
  Circle* w = MakeWheel(4);
  std::vector<int> played = PlayedSteps(w, 90);
  ASSERT_GE(played.size(), 5u);
  EXPECT_EQ(std::vector<int>(played.begin(), played.begin() + 5), (std::vector<int>{2, 3, 0, 1, 2}));
}

TEST_F(RotationTest, TwoStepsStartAtZero) {
  Circle* w = MakeWheel(2);
  std::vector<int> played = PlayedSteps(w, 70);
  ASSERT_GE(played.size(), 3u);
  EXPECT_EQ(std::vector<int>(played.begin(), played.begin() + 3), (std::vector<int>{0, 1, 0}));
}

TEST_F(RotationTest, OneStepLoopsOnItself) {
  Circle* w = MakeWheel(1);
  std::vector<int> played = PlayedSteps(w, 40);
  ASSERT_GE(played.size(), 2u);
  for (int s : played) EXPECT_EQ(s, 0);
}

TEST_F(RotationTest, EachStepTurnsRelativeToWhereThePreviousStopped) {
  // Steps of +10 and +20 degrees: after each full step the wheel has moved by exactly that much.
  Circle* w = MakeWheel(2, 0.5f);
  engine_.Step(kDt);  // started: step 0 (+10) is playing
  ASSERT_EQ(w->currentRoationIndex, 0);
  float before = w->RotationStepStartAngle();
  while (w->currentRoationIndex == 0) engine_.Step(kDt);
  EXPECT_NEAR(w->RotationStepStartAngle(), WrapDegrees(before + 10), 1e-3f);
  before = w->RotationStepStartAngle();
  while (w->currentRoationIndex == 1) engine_.Step(kDt);
  EXPECT_NEAR(w->RotationStepStartAngle(), WrapDegrees(before + 20), 1e-3f);
}

TEST_F(RotationTest, NegativeTurnReversesAndCurveShapesProgress) {
  GameObject* obj = engine_.Scenes().ActiveScene()->CreateObject("Wheel");
  obj->AddComponent<CircleCollider2D>();
  Circle* w = obj->AddComponent<Circle>([](Circle& c) {
    // Ease-in: slow first half, so a quarter of the time covers well under a quarter of the turn.
    HardLevel p;
    p.rotationConfig.push_back({1.0f, -120.0f, AnimationCurve({{0, 0, 0, 0}, {1, 1, 2, 2}})});
    c.levelHardConfig = {p};
  });
  engine_.Step(kDt);
  float start = w->RotationStepStartAngle();
  for (int i = 0; i < 15; ++i) engine_.Step(kDt);
  float turned = w->transform()->localRotation() - start;
  EXPECT_LT(turned, 0) << "the wheel turns the other way";
  EXPECT_GT(turned, -120 * 0.25f) << "the curve keeps the start slow";
}

TEST_F(RotationTest, WheelWithoutProgramsStandsStill) {
  GameObject* obj = engine_.Scenes().ActiveScene()->CreateObject("Wheel");
  obj->AddComponent<CircleCollider2D>();
  Circle* w = obj->AddComponent<Circle>([](Circle& c) { c.levelHardConfig = {HardLevel{}}; });
  for (int i = 0; i < 30; ++i) engine_.Step(kDt);
  EXPECT_FALSE(w->IsTurning());
  EXPECT_EQ(w->transform()->localRotation(), 0);
}

TEST_F(RotationTest, FramePredictionMatchesTheWheelAcrossStepBoundaries) {
  Circle* w = MakeWheel(3, 0.21f);
  engine_.Step(kDt);
  for (int trial = 0; trial < 40; ++trial) {
    int ahead = 1 + trial % 9;
    float predicted = w->PredictLocalRotation(ahead * kDt, kDt);
    for (int i = 0; i < ahead; ++i) engine_.Step(kDt);
    EXPECT_NEAR(WrapDegrees(predicted), WrapDegrees(w->transform()->localRotation()), 0.01f) << "trial " << trial;
  }
}

}  // namespace
