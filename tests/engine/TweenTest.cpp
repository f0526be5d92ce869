/*
 * Checks easing functions, keyed curves and the tweens that use them. Eases and curves are called
 * directly; the tween tests start tweens on objects of the active scene, step the engine in frames
 * of 0.01 s and read back the transforms and the callback counts. Tweens are started through
 * static calls but are counted by the fixture's engine, where finished ones and those whose target
 * was destroyed must no longer be active.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tweens.h"

using namespace bd::engine;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  GameObject* Obj() { return e.Scenes().ActiveScene()->CreateObject("o"); }
  // Summed floats can land a hair below `seconds`, and the margin keeps that from adding a step.
  // Run(0.02f) steps at t = 0 and 0.01, then stops.
  void Run(float seconds, float dt = 0.01f) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) e.Step(dt);
  }
  Engine e;
};

TEST(EaseTest, EndpointsAndShapes) {
  for (Ease ease : {Ease::Linear, Ease::OutQuad, Ease::InOutSine, Ease::OutBounce, Ease::OutBack, Ease::InQuad}) {
    EXPECT_FLOAT_EQ(Evaluate(ease, 0), 0);
    EXPECT_FLOAT_EQ(Evaluate(ease, 1), 1);
  }
  EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.25f), 0.25f);
  // 1 - (1 - 0.5)^2 = 0.75.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_NEAR(Evaluate(Ease::InOutSine, 0.5f), 0.5f, 1e-5f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots
  // The first arc of the bounce ends at 1 / 2.75, where the value first touches 1.
  EXPECT_NEAR(Evaluate(Ease::OutBounce, 1 / 2.75f), 1.0f, 1e-4f);
  EXPECT_EQ(EaseFromName("InOutSine"), Ease::InOutSine);
  // An unknown name gives Linear and no error, so a misspelt ease shows only in the motion.
  EXPECT_EQ(EaseFromName("nonsense"), Ease::Linear);
}

TEST(AnimationCurveTest, HermiteThroughKeysWithTangents) {
  AnimationCurve lin = AnimationCurve::Linear(0, 0, 2, 10);
  EXPECT_NEAR(lin.Evaluate(1), 5, 1e-4f);
  // Outside the keys the curve holds the value of the nearest end instead of following the slope.
  EXPECT_NEAR(lin.Evaluate(-1), 0, 1e-4f);
  EXPECT_NEAR(lin.Evaluate(3), 10, 1e-4f);
  AnimationCurve flat = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(flat.Evaluate(0.5f), 0.5f, 1e-4f);
  // Flat tangents at both ends give 3t^2 - 2t^3, which is 0.028 at 0.1.
  EXPECT_LT(flat.Evaluate(0.1f), 0.1f);  // eases in
  // Tangents may be left out. The checks read the curve at the keys' own times, where tangents
  // carry no weight, so they do not depend on what a missing one becomes.
  auto json = nlohmann::json::parse(R"([{"time":0,"value":0,"outTangent":0},{"time":0.5,"value":1},{"time":1,"value":0}])");
  AnimationCurve c = AnimationCurve::FromJson(json);
  EXPECT_EQ(c.keys().size(), 3u);
  EXPECT_NEAR(c.Evaluate(0.5f), 1, 1e-5f);
  EXPECT_NEAR(c.Evaluate(1), 0, 1e-5f);
}

// A curve remembers the segment it last fell in; whatever order it is read in, every value must
// be the one a curve read for the first time gives (bit for bit: replays compare them).
TEST(AnimationCurveTest, ReadInAnyOrderGivesWhatAFreshCurveGives) {
  // Two keys share the time 0.2, with values 1 and 4. That segment has no length, so a search from
  // any remembered segment must settle on the same side of the jump.
  const AnimationCurve curve({{0, 0, 0, 3}, {0.2f, 1, 2, -1}, {0.2f, 4, 0, 0}, {0.5f, -2, 1, 1}, {0.9f, 3, -4, 2}, {1, 1, 0, 0}});
  // Builds a new curve for each read, so no earlier read can influence the expected value.
  const auto fresh = [&](float t) { return AnimationCurve(curve.keys()).Evaluate(t); };
  std::vector<float> times;
  // Runs from -0.05 to 1.10, so times before the first key and after the last are read too.
  for (int i = -5; i <= 110; ++i) times.push_back(static_cast<float>(i) / 100.0f);  // forward, through every key
  for (int i = 110; i >= -5; i -= 3) times.push_back(static_cast<float>(i) / 100.0f);  // backward
  for (float t : {0.95f, 0.1f, 0.6f, 0.2f, 0.19999f, 0.2f, 1.0f, 0.0f, 0.5f, 0.49f, 0.91f}) times.push_back(t);  // jumps
  for (float t : times) {
    const float got = curve.Evaluate(t), want = fresh(t);
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want)) << "at " << t;
  }
  // A copy reads its own way from where the original left off.
  AnimationCurve copy = curve;
  EXPECT_EQ(std::bit_cast<uint32_t>(copy.Evaluate(0.05f)), std::bit_cast<uint32_t>(fresh(0.05f)));
  EXPECT_EQ(curve.Evaluate(std::nanf("")), 1.0f);  // no time: the end holds, nothing read past the keys
}

TEST_F(TweenTest, MoveReachesTargetAndCompletesOnce) {
  auto* o = Obj();
  int done = 0;
  Tweens::LocalMove(o->transform(), {10, 0}, 1.0f)->SetEase(Ease::Linear).OnComplete([&] { ++done; });
  Run(0.5f);
  // The speed is 10 units a second, or 0.1 a step, so the tolerance allows for two steps more or
  // less.
  EXPECT_NEAR(o->transform()->localPosition().x, 5, 0.2f);
  Run(1.0f);
  EXPECT_FLOAT_EQ(o->transform()->localPosition().x, 10);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(e.Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, DelayAndCapturedStart) {
  auto* o = Obj();
  Tweens::LocalMoveX(o->transform(), 4, 0.5f)->SetEase(Ease::Linear).SetDelay(0.5f);
  Run(0.3f);
  o->transform()->SetLocalPosition({2, 0});  // moved during the delay: the tween starts from here
  // By now 0.75 s have passed, 0.25 s of them after the delay, so x is about halfway from 2 to 4.
  Run(0.45f);
  float x = o->transform()->localPosition().x;
  EXPECT_GT(x, 2);
  EXPECT_LT(x, 4);
  Run(0.5f);
  EXPECT_FLOAT_EQ(o->transform()->localPosition().x, 4);
}

TEST_F(TweenTest, RestartAndYoyoLoops) {
  auto* a = Obj();
  auto* b = Obj();
  int done = 0;
  // -1 loops without end, so this tween is still active at the close of the test. After 2.25 s it
  // is a quarter into its third turn, at 90 degrees; one step is 3.6 degrees, within the tolerance
  // of 5.
  Tweens::RotateZ(a->transform(), 360, 1)->SetEase(Ease::Linear).SetLoops(-1);
  // The two loops take 1 s together, 1 to 2 and back to 1, and completion is reported once for the
  // whole set, not for each loop.
  Tweens::Scale(b->transform(), 2, 0.5f)->SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
  Run(2.25f);
  EXPECT_NEAR(a->transform()->localRotation(), 90, 5);
  EXPECT_FLOAT_EQ(b->transform()->localScale().x, 1);  // there and back
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(e.Tweens().IsTweening(a->transform()));
}

TEST_F(TweenTest, KillWithAndWithoutComplete) {
  auto* a = Obj();
  auto* b = Obj();
  int doneA = 0, doneB = 0;
  Tweens::LocalMoveX(a->transform(), 10, 1)->OnComplete([&] { ++doneA; });
  Tweens::LocalMoveX(b->transform(), 10, 1)->OnComplete([&] { ++doneB; });
  Run(0.1f);
  // Kill returns how many tweens it ended. With false the object stays where it was and nothing is
  // reported; with true it jumps to the target and the completion call is made.
  EXPECT_EQ(Tweens::Kill(a->transform(), false), 1);
  EXPECT_EQ(Tweens::Kill(b->transform(), true), 1);
  EXPECT_LT(a->transform()->localPosition().x, 10);
  EXPECT_EQ(doneA, 0);
  EXPECT_FLOAT_EQ(b->transform()->localPosition().x, 10);
  EXPECT_EQ(doneB, 1);
  // Runs well past the tweens' 1 s, so a completion call still to come, or a second one, would
  // show.
  Run(1.5f);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
}

TEST_F(TweenTest, NeverCallsBackIntoDestroyedTarget) {
  auto* o = Obj();
  int done = 0, updates = 0;
  Tweens::LocalMoveX(o->transform(), 10, 0.5f)->OnComplete([&] { ++done; }).OnUpdate([&] { ++updates; });
  Run(0.1f);
  Destroy(o);
  // These two steps let the destroy take effect before the updates are counted; from then on the
  // count must not move.
  Run(0.02f);
  int seen = updates;
  Run(1.0f);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(updates, seen);
  EXPECT_EQ(e.Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceRunsItemsInOrder) {
  auto* o = Obj();
  std::vector<std::string> order;
  auto seq = Tweens::NewSequence();
  // The setters return a reference to the tween, and shared_from_this turns it back into the
  // shared pointer that the sequence takes.
  seq->Append(Tweens::LocalMoveX(o->transform(), 1, 0.5f)->SetEase(Ease::Linear).OnComplete([&] { order.push_back("move"); }).shared_from_this());
  seq->AppendInterval(0.25f);
  seq->AppendCallback([&] { order.push_back("callback"); });
  seq->Append(Tweens::Scale(o->transform(), 3, 0.5f)->SetEase(Ease::Linear).shared_from_this());
  seq->OnComplete([&] { order.push_back("done"); });
  // 0.5 + 0.25 + 0.5; the callback takes no time of its own.
  EXPECT_FLOAT_EQ(seq->Duration(), 1.25f);
  Run(0.6f);
  EXPECT_EQ(order, (std::vector<std::string>{"move"}));
  EXPECT_FLOAT_EQ(o->transform()->localScale().x, 1);  // second tween has not started
  // At 0.9 s the callback, due at 0.75 s, has run and the scale tween is under way.
  Run(0.3f);
  EXPECT_EQ(order, (std::vector<std::string>{"move", "callback"}));
  Run(0.5f);
  EXPECT_EQ(order, (std::vector<std::string>{"move", "callback", "done"}));
  EXPECT_FLOAT_EQ(o->transform()->localScale().x, 3);
}

TEST_F(TweenTest, CurveEaseAndGuardedFloat) {
  auto* o = Obj();
  struct Holder : Component { float alpha = 1; };
  auto* h = o->AddComponent<Holder>();
  // The getter and setter hold a plain pointer to the component, so neither may be called once it
  // is gone. Passing the component as the target ties the tween's life to it.
  Tweens::Fade(h, [h] { return h->alpha; }, [h](float v) { h->alpha = v; }, 0, 1)
      ->SetEase(AnimationCurve::Linear(0, 0, 1, 1));
  Run(0.5f);
  EXPECT_NEAR(h->alpha, 0.5f, 0.02f);
  // Destroys the component alone and not its object; that must be enough to end the tween.
  Destroy(h);
  Run(0.02f);
  Run(1);
  EXPECT_EQ(e.Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, UnscaledTweenIgnoresTimeScale) {
  auto* a = Obj();
  auto* b = Obj();
  // With `true` the tween goes by unscaled time and finishes its 0.5 s while the time scale is 0.
  Tweens::LocalMoveX(a->transform(), 1, 0.5f)->SetUpdate(true);
  Tweens::LocalMoveX(b->transform(), 1, 0.5f);
  bd::engine::Time::SetTimeScale(0);
  Run(0.6f);
  // The scale is set through a static call and not on the fixture's engine, so the test puts it
  // back itself.
  bd::engine::Time::SetTimeScale(1);
  EXPECT_FLOAT_EQ(a->transform()->localPosition().x, 1);
  EXPECT_FLOAT_EQ(b->transform()->localPosition().x, 0);
}

}  // namespace
