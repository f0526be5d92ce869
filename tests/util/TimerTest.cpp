/*
 * Checks delayed calls that are tied to a component, using an engine stepped by hand in frames of
 * 0.05 s. A timer counts scaled game time, fires once, and is lost when the component's object is
 * destroyed or deactivated. The fixture makes one object with one component, and the callbacks
 * count or record their runs.
 */
#include "util/Timer.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace bd {
namespace {

// Has no behaviour of its own; it only gives the timers a component to belong to.
struct Runner : engine::Component {};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    obj = eng.Scenes().ActiveScene()->CreateObject("hearts");
    runner = obj->AddComponent<Runner>();
  }
  void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) eng.Step(dt);
  }
  engine::Engine eng;
  engine::GameObject* obj = nullptr;
  Runner* runner = nullptr;
  int calls = 0;
};

TEST_F(TimerTest, FiresOnceAfterTheDelayOfGameTime) {
  Timer::Schedule(runner, 0.5f, [&] { ++calls; });
  EXPECT_EQ(Timer::behaviour.get(), runner);
  // The checks sit one frame either side of 0.5 s, because a float sum of 0.05 steps may land just
  // below or above the exact value.
  Frames(9);  // 0.45 s
  EXPECT_EQ(calls, 0);
  Frames(2);  // 0.55 s
  EXPECT_EQ(calls, 1);
  Frames(20);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, FollowsTheTimeScale) {
  engine::Time::SetTimeScale(0.5f);
  Timer::Schedule(runner, 0.5f, [&] { ++calls; });
  Frames(15);  // 0.75 s real, 0.375 s game
  EXPECT_EQ(calls, 0);
  Frames(6);   // 1.05 s real, 0.525 s game
  EXPECT_EQ(calls, 1);
  // The scale is set through a static call and not on this engine, so it is put back for later
  // tests.
  engine::Time::SetTimeScale(1);
}

TEST_F(TimerTest, EndsWithItsComponentsObject) {
  Timer::Schedule(runner, 0.2f, [&] { ++calls; });
  engine::Destroy(obj);
  Frames(10);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(Timer::behaviour);
}

TEST_F(TimerTest, EndsWhenItsObjectIsDeactivated) {
  Timer::Schedule(runner, 0.2f, [&] { ++calls; });
  // One frame lets the timer get under way before the object goes inactive; turning the object on
  // again must not revive it.
  Frames(1);
  obj->SetActive(false);
  Frames(10);
  obj->SetActive(true);
  Frames(10);
  EXPECT_EQ(calls, 0);
  // An inactive object runs nothing at all.
  obj->SetActive(false);
  Timer::Schedule(runner, 0.1f, [&] { ++calls; });
  obj->SetActive(true);
  Frames(10);
  EXPECT_EQ(calls, 0);
}

TEST_F(TimerTest, SeveralTimersOnOneComponentRunIndependently) {
  std::vector<int> order;
  // The longer delay is scheduled first, so the order 1, 2 can only come from the delays and not
  // from the order of the calls.
  Timer::Schedule(runner, 0.3f, [&] { order.push_back(2); });
  Timer::Schedule(runner, 0.1f, [&] { order.push_back(1); });
  Frames(10);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  Timer::Schedule(nullptr, 0.1f, [&] { order.push_back(3); });  // no component: dropped
  Frames(5);
  EXPECT_EQ(order.size(), 2u);
}

}  // namespace
}  // namespace bd
