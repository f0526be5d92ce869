/*
 * Drives coroutines, named delayed calls and delayed destruction through a whole engine that the
 * tests step by hand. A component in the active scene starts its tasks, fixed frames of 0.1 s move
 * time on, and the values the scripts recorded show how far each one got and in which order.
 * Because time moves only through those steps, the expected results follow from the frame counts.
 * Several tests end with a task count of zero, which shows that ended tasks also leave the
 * engine's list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/task/Task.h"

using namespace bd::engine;

namespace {

struct Runner : Component {
  std::vector<int> steps;
  bool flag = false;
  Task Script() {
    steps.push_back(1);
    co_await NextFrame();
    steps.push_back(2);
    co_await WaitForSeconds(0.5f);
    steps.push_back(3);
    // The predicate reads the flag through `this` on a later check, so a test can set it between
    // frames, and the component has to outlive the wait.
    co_await WaitUntil([this] { return flag; });
    steps.push_back(4);
    // Awaiting a task holds this one until the child has returned, so 5 must be recorded before 6.
    co_await Child();
    steps.push_back(6);
  }
  Task Child() {
    co_await NextFrame();
    steps.push_back(5);
  }
};

class TaskTest : public ::testing::Test {
 protected:
  Runner* Make() { return e.Scenes().ActiveScene()->CreateObject("r")->AddComponent<Runner>(); }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) e.Step(dt);
  }
  Engine e;
};

TEST_F(TaskTest, WaitsResumeInOrder) {
  Runner* r = Make();
  r->StartCoroutine(r->Script());
  EXPECT_EQ(r->steps, (std::vector<int>{1}));  // runs at once up to its first wait
  Frames(1);
  EXPECT_EQ(r->steps, (std::vector<int>{1, 2}));
  // The 0.5 s wait began in the first frame. Four more frames make 0.4 s, still short; the next
  // two reach 0.6 s, past the limit, so rounding at exactly 0.5 s cannot decide the result.
  Frames(4);
  EXPECT_EQ(r->steps.size(), 2u);
  Frames(2);
  EXPECT_EQ(r->steps, (std::vector<int>{1, 2, 3}));
  r->flag = true;
  Frames(5);
  EXPECT_EQ(r->steps, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(e.Tasks().TaskCount(), 0u);
}

TEST_F(TaskTest, ScaledWaitFollowsTimeScaleRealWaitDoesNot) {
  struct Waits : Component {
    int scaled = 0, real = 0;
    Task A() { co_await WaitForSeconds(1); scaled = 1; }
    Task B() { co_await WaitForSecondsRealtime(1); real = 1; }
  };
  auto* w = e.Scenes().ActiveScene()->CreateObject("w")->AddComponent<Waits>();
  w->StartCoroutine(w->A());
  w->StartCoroutine(w->B());
  Time::SetTimeScale(0);
  // Twelve frames are 1.2 s of unscaled time, enough for the 1 s real wait, while scaled time
  // stands still. The real wait goes by the step's length and not by the wall clock.
  Frames(12);
  EXPECT_EQ(w->scaled, 0);
  EXPECT_EQ(w->real, 1);
  Time::SetTimeScale(1);
  Frames(12);
  EXPECT_EQ(w->scaled, 1);
}

TEST_F(TaskTest, TasksEndWithOwnerDestroyedOrDeactivated) {
  Runner* a = Make();
  Runner* b = Make();
  a->StartCoroutine(a->Script());
  b->StartCoroutine(b->Script());
  Destroy(a->gameObject());
  b->gameObject()->SetActive(false);
  Frames(20);
  b->gameObject()->SetActive(true);
  // With the flag set, a script that had only been paused would now run on and record more steps.
  // Staying at {1} proves that deactivation ends a task for good.
  b->flag = true;
  Frames(20);
  EXPECT_EQ(b->steps, (std::vector<int>{1}));
  EXPECT_EQ(e.Tasks().TaskCount(), 0u);
}

TEST_F(TaskTest, StopCoroutineStopsOnlyThatTask) {
  Runner* r = Make();
  TaskId first = r->StartCoroutine(r->Script());
  r->StartCoroutine(r->Child());
  r->StopCoroutine(first);
  Frames(3);
  EXPECT_EQ(r->steps, (std::vector<int>{1, 5}));
}

TEST_F(TaskTest, InvokeAndRepeatingEndWithOwner) {
  Runner* r = Make();
  int once = 0, rep = 0;
  r->Invoke("once", [&] { ++once; }, 0.25f);
  r->InvokeRepeating("rep", [&] { ++rep; }, 0.1f, 0.1f);
  EXPECT_TRUE(r->IsInvoking("rep"));
  Frames(5);  // 0.5 s
  EXPECT_EQ(once, 1);
  // Calls are due at 0.1, 0.2 and so on up to 0.5 s, five in all, but rounding may push the last
  // one past the fifth frame.
  EXPECT_GE(rep, 4);
  r->CancelInvoke("rep");
  int before = rep;
  Frames(5);
  EXPECT_EQ(rep, before);
  r->InvokeRepeating("rep", [&] { ++rep; }, 0, 0.1f);
  Destroy(r->gameObject());
  Frames(1);
  // The count is taken one frame after the destroy, so a call made during that frame does not
  // matter; only later ones would fail the test.
  before = rep;
  Frames(5);
  EXPECT_EQ(rep, before);
}

// The tick sweeps its lists only when something ended; whatever ends mid-tick (a task stopping
// another, a call cancelling itself or another, a task starting one) must still be gone after.
TEST_F(TaskTest, WhatEndsDuringATickIsSweptAndTheRestRunsOn) {
  struct Mixed : Component {
    TaskId victim = 0;
    int victimRuns = 0, starterRuns = 0, started = 0;
    Task Victim() {
      for (;;) {
        co_await NextFrame();
        ++victimRuns;
      }
    }
    Task Killer() {
      co_await NextFrame();
      StopCoroutine(victim);
    }
    Task Started() {
      ++started;
      co_await NextFrame();
      ++started;
    }
    Task Starter() {
      co_await NextFrame();
      ++starterRuns;
      StartCoroutine(Started());
    }
  };
  auto* m = e.Scenes().ActiveScene()->CreateObject("m")->AddComponent<Mixed>();
  // The start order matters: tasks resume in it, so the victim gets one run in the first tick
  // before the killer stops it.
  m->victim = m->StartCoroutine(m->Victim());
  m->StartCoroutine(m->Killer());
  m->StartCoroutine(m->Starter());
  int selfCancelled = 0, cancelledByOther = 0;
  m->InvokeRepeating("self", [&] {
    ++selfCancelled;
    m->CancelInvoke("self");
  }, 0, 0.1f);
  m->InvokeRepeating("other", [&] { ++cancelledByOther; }, 0.25f, 0.1f);
  // The stopper is due at 0.15 s and runs in the second frame (0.2 s), before the other call's
  // first turn at 0.25 s, so that one never runs.
  m->Invoke("stopper", [&] { m->CancelInvoke("other"); }, 0.15f);
  Frames(1);
  // The victim ran before the killer stopped it in the same tick; the starter's task began at once.
  EXPECT_EQ(m->victimRuns, 1);
  EXPECT_EQ(m->starterRuns, 1);
  EXPECT_EQ(m->started, 1);
  Frames(10);
  EXPECT_EQ(m->victimRuns, 1);
  EXPECT_EQ(m->started, 2);
  EXPECT_EQ(selfCancelled, 1);
  EXPECT_EQ(cancelledByOther, 0);
  EXPECT_FALSE(m->IsInvoking(""));
  EXPECT_EQ(e.Tasks().TaskCount(), 0u);
}

TEST_F(TaskTest, DelayedDestroy) {
  auto* obj = e.Scenes().ActiveScene()->CreateObject("x");
  // The handle turns false once the object is gone; the raw pointer could not be asked after that.
  auto h = obj->handle();
  Destroy(obj, 0.3f);
  Frames(2);
  EXPECT_TRUE(h);
  Frames(3);
  EXPECT_FALSE(h);
}

}  // namespace
