/*
 * Tests Animator by stepping an Engine by hand at 60 frames a second, so that state lengths turn
 * into exact frame counts. The fixture puts an Animator on an object, gives it a small controller
 * and records the ended states and the times passed to the heart_lose effect. Tests then play
 * states, set flags and triggers, step frames and look at the current state and these records. The
 * last test checks AnimatorController alone, without an engine.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace bd::engine {
namespace {

using Mode = AnimatorCondition::Mode;

// The heart-loss overlay and the score pop-up in one controller.
std::shared_ptr<AnimatorController> MakeController(std::vector<float>* effectLog = nullptr) {
  auto c = std::make_shared<AnimatorController>();
  // Idle is added first, which makes it the default state; the hide-and-show test relies on that.
  c->AddState({"Idle", 1.0f, true, 1, nullptr});
  AnimatorState lose{"heart_lose", 0.5f, false, 1, nullptr};
  // The effect receives progress from 0 to 1, not seconds: the 0.5 s state finishes with 1.
  if (effectLog) lose.effect = [effectLog](GameObject&, float t) { effectLog->push_back(t); };
  c->AddState(lose);
  c->AddState({"One", 0.4f, false, 1, nullptr});
  c->AddState({"Two", 0.4f, false, 1, nullptr});
  c->AddBool("addone").AddTrigger("show");
  // No conditions, just the exit time, so heart_lose falls back to Idle once it has played
  // through.
  c->AddTransition({"heart_lose", "Idle", {}, true, 1});
  // Both ways out of Idle need show, and addone picks between them, so the two can never match at
  // once.
  c->AddTransition({"Idle", "One", {{"addone", Mode::If}, {"show", Mode::Trigger}}, false, 1});
  c->AddTransition({"Idle", "Two", {{"addone", Mode::IfNot}, {"show", Mode::Trigger}}, false, 1});
  return c;
}

class AnimatorFixture : public ::testing::Test {
 public:
  void SetUp() override {
    obj = eng.Scenes().ActiveScene()->CreateObject("Heart");
    anim = obj->AddComponent<Animator>([&](Animator& a) { a.SetController(MakeController(&effects)); });
    anim->AddStateEndListener([this](const std::string& s) { ended.push_back(s); });
    Frames(1);  // started
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng.Step(1.0f / 60.0f);
  }

  Engine eng;
  // Plain pointers to objects living in the engine's scene. They dangle once the object is
  // destroyed, so a test that destroys it checks a Handle instead.
  GameObject* obj = nullptr;
  Animator* anim = nullptr;
  std::vector<std::string> ended;
  std::vector<float> effects;
};

TEST_F(AnimatorFixture, PlayedStateEndsAfterItsLengthAndMovesOn) {
  EXPECT_EQ(anim->currentState(), "Idle");
  ASSERT_TRUE(anim->Play("heart_lose"));
  EXPECT_TRUE(anim->IsInState("heart_lose"));
  EXPECT_EQ(anim->GetStateLength("heart_lose"), 0.5f);
  // 0.5 s is 30 frames: after 29 the state is still running at 29/30, and the next frame ends it.
  Frames(29);
  EXPECT_TRUE(ended.empty());
  EXPECT_NEAR(anim->normalizedTime(), 29.0f / 30.0f, 1e-4f);
  Frames(1);
  ASSERT_EQ(ended, std::vector<std::string>{"heart_lose"});
  EXPECT_EQ(anim->currentState(), "Idle");  // by the exit-time transition
  // The state's effect saw its time from 0 up to its end.
  ASSERT_FALSE(effects.empty());
  EXPECT_EQ(effects.front(), 0);
  EXPECT_EQ(effects.back(), 1);
  EXPECT_TRUE(std::is_sorted(effects.begin(), effects.end()));
}

TEST_F(AnimatorFixture, FlagsAndTriggersChooseTheTransition) {
  anim->SetBool("addone", true);
  Frames(3);
  EXPECT_EQ(anim->currentState(), "Idle");  // the trigger is missing
  anim->SetTrigger("show");
  Frames(1);
  EXPECT_EQ(anim->currentState(), "One");
  EXPECT_FALSE(anim->IsTriggerSet("show"));  // used up

  // One has no transition leading out of it, so Play is what brings the animator back to Idle for
  // the second case.
  anim->Play("Idle");
  anim->SetBool("addone", false);
  anim->SetTrigger("show");
  Frames(1);
  EXPECT_EQ(anim->currentState(), "Two");
}

TEST_F(AnimatorFixture, TriggerWaitsUntilATransitionTakesIt) {
  anim->Play("heart_lose");
  anim->SetTrigger("show");
  Frames(10);
  EXPECT_TRUE(anim->IsTriggerSet("show"));
  EXPECT_EQ(anim->currentState(), "heart_lose");
  // Together 31 frames: 30 finish heart_lose and one more lets Idle take the waiting trigger.
  // addone was not set and counts as false, hence Two.
  Frames(21);  // back in Idle, where the trigger leads on
  EXPECT_EQ(anim->currentState(), "Two");
}

TEST_F(AnimatorFixture, LoopingStateRaisesItsEndEveryLoop) {
  Frames(150);  // 2.5 s of a 1 s loop
  EXPECT_EQ(ended, (std::vector<std::string>{"Idle", "Idle"}));
  // The tolerance leaves room for the frame SetUp has already stepped, 1/60 or about 0.017 of the
  // loop.
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 0.02f);
}

TEST_F(AnimatorFixture, SpeedAndTimeScaleStretchTheState) {
  anim->SetSpeed(2);
  anim->Play("heart_lose");
  // At speed 2 the 0.5 s state needs 0.25 s, which is 15 frames.
  Frames(15);
  EXPECT_EQ(ended, std::vector<std::string>{"heart_lose"});

  ended.clear();
  anim->SetSpeed(1);
  // Speed is back at 1 so that the two factors do not cancel out. At half time scale the state
  // takes 60 frames, so 59 must not end it.
  Time::SetTimeScale(0.5f);
  anim->Play("heart_lose");
  Frames(59);
  EXPECT_TRUE(ended.empty());
  Frames(1);
  EXPECT_EQ(ended, std::vector<std::string>{"heart_lose"});
}

TEST_F(AnimatorFixture, UnknownStateIsRefusedWithAWarning) {
  std::string warning;
  int sink = Log::AddSink([&](LogLevel l, std::string_view t) {
    if (l == LogLevel::Warning) warning = std::string(t);
  });
  EXPECT_FALSE(anim->Play("heart_lost"));
  // The sink writes into a local string, so it has to go before that string does.
  Log::RemoveSink(sink);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_NE(warning.find("heart_lost"), std::string::npos);
  EXPECT_EQ(anim->GetStateLength("heart_lost"), 0);
}

TEST_F(AnimatorFixture, ShownAgainItStartsFromTheDefaultState) {
  anim->Play("heart_lose");
  anim->SetBool("addone", true);
  Frames(5);
  obj->SetActive(false);
  // heart_lose had 25 frames left, so 60 would have ended it if time had passed while hidden.
  Frames(60);
  EXPECT_TRUE(ended.empty());  // nothing plays while hidden
  obj->SetActive(true);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(anim->stateTime(), 0);
  EXPECT_TRUE(anim->GetBool("addone"));  // flags survive
}

TEST_F(AnimatorFixture, ListenerCanRemoveItselfAndDestroyTheObject) {
  int calls = 0;
  int id = 0;
  // id is captured by reference because its value is known only after AddStateEndListener has
  // returned; the listener reads it when called.
  id = anim->AddStateEndListener([&](const std::string&) {
    ++calls;
    anim->RemoveListener(id);
    Destroy(obj);
  });
  Handle<GameObject> h = obj->handle();
  anim->Play("heart_lose");
  Frames(40);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(h);
}

TEST(AnimatorController, FirstStateIsTheDefaultAndReplacingAStateKeepsOneCopy) {
  AnimatorController c;
  // The second A replaces the first one's length, 1 becoming 3, but adds no entry and leaves A the
  // default.
  c.AddState({"A", 1, false, 1, nullptr}).AddState({"B", 2, false, 1, nullptr}).AddState({"A", 3, false, 1, nullptr});
  EXPECT_EQ(c.defaultState(), "A");
  EXPECT_EQ(c.states().size(), 2u);
  EXPECT_EQ(c.FindState("A")->length, 3);
  c.SetDefaultState("B");
  EXPECT_EQ(c.defaultState(), "B");
}

}  // namespace
}  // namespace bd::engine
