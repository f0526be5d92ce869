/*
 * Tests SkeletonAnimation by stepping an Engine at 60 frames a second and reading the events it
 * raises. The Banner fixture registers one animation and listens for start, loopComplete and
 * complete, storing each as "type:animation" in one vector, so that order across the types can be
 * checked too. Tests cover single and looping play, restarting, time scales, listeners that remove
 * or destroy things, and the scale and alpha effects.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace bd::engine {
namespace {

class Banner : public ::testing::Test {
 public:
  void SetUp() override {
    obj = eng.Scenes().ActiveScene()->CreateObject("bossFightStart");
    // 1.2 s is 72 frames at 1/60 s, the number behind the frame counts in the tests below.
    skel = obj->AddComponent<SkeletonAnimation>([](SkeletonAnimation& s) { s.AddAnimation("newAnimation", 1.2f); });
    for (const char* type : {SkeletonAnimation::kStart, SkeletonAnimation::kLoopComplete, SkeletonAnimation::kComplete})
      skel->AddEventListener(type, [this](const std::string& t, const std::string& a) { events.push_back(t + ":" + a); });
    // Nothing is playing during this frame, so each test starts with no events recorded.
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng.Step(1.0f / 60.0f);
  }

  Engine eng;
  GameObject* obj = nullptr;
  SkeletonAnimation* skel = nullptr;
  std::vector<std::string> events;
};

TEST_F(Banner, PlaysOnceAndCompletesAfterItsLength) {
  ASSERT_TRUE(skel->Play("newAnimation"));
  EXPECT_TRUE(skel->isPlaying());
  Frames(71);  // 1.183 s
  EXPECT_EQ(events, std::vector<std::string>{"start:newAnimation"});
  EXPECT_NEAR(skel->normalizedTime(), 71.0f / 72.0f, 1e-4f);
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"start:newAnimation", "complete:newAnimation"}));
  EXPECT_FALSE(skel->isPlaying());
  EXPECT_EQ(skel->normalizedTime(), 1);
  // Further frames must not raise complete a second time.
  Frames(120);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(Banner, CompletesInScaledTime) {
  Time::SetTimeScale(0.5f);
  skel->Play("newAnimation");
  // At half time scale 1.2 s takes 144 frames, so after 143 there is just the start event.
  Frames(143);
  EXPECT_EQ(events.size(), 1u);
  Frames(1);
  EXPECT_EQ(events.back(), "complete:newAnimation");

  events.clear();
  Time::SetTimeScale(1);
  // The component's own scale is tested with the global one back at 1: twice the speed gives 36
  // frames.
  skel->SetTimeScale(2);
  skel->Play("newAnimation");
  Frames(36);
  EXPECT_EQ(events.back(), "complete:newAnimation");
}

TEST_F(Banner, LoopRaisesLoopCompleteAndNeverComplete) {
  skel->Play("newAnimation", true);
  // The loops end at 1.2, 2.4 and 3.6 s; the fourth would end at 4.8 s.
  Frames(60 * 4);  // 4 s: three loops of 1.2 s
  EXPECT_EQ(events, (std::vector<std::string>{"start:newAnimation", "loopComplete:newAnimation",
                                              "loopComplete:newAnimation", "loopComplete:newAnimation"}));
  EXPECT_TRUE(skel->isPlaying());
  skel->Stop();
  // Two more seconds would reach the end of the fourth loop at 4.8 s if Stop had not taken effect.
  Frames(120);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(Banner, PlayingAgainRestartsWithoutCompletingTheFirst) {
  skel->Play("newAnimation");
  Frames(36);
  skel->Play("newAnimation");
  // That is 107 frames since the first Play, enough for it to have completed, but 71 since the
  // second, one short of its end.
  Frames(71);
  EXPECT_EQ(events, (std::vector<std::string>{"start:newAnimation", "start:newAnimation"}));
  Frames(1);
  EXPECT_EQ(events.back(), "complete:newAnimation");
}

TEST_F(Banner, UnknownAnimationIsRefusedAndRaisesNothing) {
  std::string warning;
  int sink = Log::AddSink([&](LogLevel l, std::string_view t) {
    if (l == LogLevel::Warning) warning = std::string(t);
  });
  EXPECT_FALSE(skel->Play("newAnimaton"));
  Log::RemoveSink(sink);
  EXPECT_NE(warning.find("newAnimaton"), std::string::npos);
  EXPECT_FALSE(skel->isPlaying());
  Frames(120);
  EXPECT_TRUE(events.empty());
}

TEST_F(Banner, OneShotEffectDestroysItselfOnComplete) {
  // A one-shot effect object: gone when its animation completes.
  skel->AddEventListener(SkeletonAnimation::kComplete, [this](const std::string&, const std::string&) { Destroy(obj); });
  Handle<GameObject> h = obj->handle();
  skel->Play("newAnimation");
  // The animation completes on frame 72; the extra frame lets the engine step once more after the
  // listener has called Destroy.
  Frames(73);
  EXPECT_FALSE(h);
}

TEST_F(Banner, RemovedListenerHearsNothing) {
  int heard = 0;
  int id = skel->AddEventListener(SkeletonAnimation::kComplete, [&](const std::string&, const std::string&) { ++heard; });
  skel->RemoveEventListener(id);
  skel->Play("newAnimation");
  Frames(80);
  EXPECT_EQ(heard, 0);
  // The fixture's own listener for the same event still hears it, so removal by id touches one
  // listener and not the whole event type.
  EXPECT_EQ(events.back(), "complete:newAnimation");
}

TEST_F(Banner, PopFadeScalesAndFadesAroundTheDesignersScale) {
  // Set before Play, since the effect multiplies the scale it finds and has to return to it at the
  // end.
  obj->transform()->SetLocalScale({2, 2});
  skel->SetEffect(SkeletonAnimation::Effect::PopFade);
  std::vector<float> progress;
  skel->SetProgressCallback([&](float p) { progress.push_back(p); });
  skel->Play("newAnimation");
  // The effect already applies inside Play, before a frame has been stepped.
  EXPECT_NEAR(obj->transform()->localScale().x, 1.2f, 1e-4f);  // 0.6 of 2 at the start
  EXPECT_EQ(skel->alpha(), 0);
  Frames(14);  // 0.233 s: about the peak of the pop
  EXPECT_GT(obj->transform()->localScale().x, 2.1f);
  EXPECT_EQ(skel->alpha(), 1);
  Frames(28);  // half way
  EXPECT_NEAR(obj->transform()->localScale().x, 2, 1e-5f);
  EXPECT_EQ(skel->alpha(), 1);
  Frames(25);  // 0.93 of the way
  EXPECT_LT(skel->alpha(), 0.5f);
  // 14 + 28 + 25 + 5 makes the full 72 frames. At completion the scale is back at exactly 2, while
  // alpha stays at 0.
  Frames(5);
  EXPECT_EQ(skel->alpha(), 0);
  EXPECT_EQ(obj->transform()->localScale(), Vec2(2, 2));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1);

  // Stopped half way, the scale goes back to what the designer set.
  skel->SetEffect(SkeletonAnimation::Effect::Pop);
  skel->Play("newAnimation");
  Frames(5);
  skel->Stop();
  EXPECT_EQ(obj->transform()->localScale(), Vec2(2, 2));
  // The PopFade run left alpha at 0; Pop does not fade, so that value must not carry over.
  EXPECT_EQ(skel->alpha(), 1);
}

}  // namespace
}  // namespace bd::engine
