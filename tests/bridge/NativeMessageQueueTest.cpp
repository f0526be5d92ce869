/*
 * Exercises the queue that carries native messages to scene objects. Send and Post hold their work
 * until frames are run, while Deliver hands a message over at once and reports whether anything
 * took it. Echo components record what reaches them and at what time, so the tests can compare
 * order, timing and recipients.
 */
#include <gtest/gtest.h>

#include "bridge/NativeMessageQueue.h"
#include "bridge/NativeMessageReceiver.h"
#include "sdk/SdkTestSupport.h"

namespace bd {
namespace {

using test::LogCapture;
using test::SdkEnvironment;

struct Echo : engine::Component, NativeMessageReceiver {
  std::vector<std::pair<std::string, std::string>> got;
  std::vector<float> at;
  bool OnNativeMessage(const std::string& method, const std::string& text) override {
    // Any other method is refused, which lets the dropped-message test send "Unknown" to an object
    // that does have a receiver.
    if (method != "Ping" && method != "Pong") return false;
    got.emplace_back(method, text);
    at.push_back(engine::Time::time());
    return true;
  }
};

TEST(NativeMessageQueueTest, DeliversToTheNamedObjectAfterTheDelay) {
  SdkEnvironment env;
  auto* obj = env.Active().CreateObject("Receiver");
  auto* echo = obj->AddComponent<Echo>();
  auto* other = env.Active().CreateObject("Other")->AddComponent<Echo>();

  auto& q = NativeMessageQueue::Current();
  EXPECT_EQ(&q, &NativeMessageQueue::Current());  // one queue per engine
  q.Send("Receiver", "Ping", "late", 0.3f);
  q.Send("Receiver", "Pong", "early", 0.1f);
  // At 0.2 s only the 0.1 s message is due, although it was sent second. The next run brings the
  // clock to about 0.4 s, past the 0.3 s delay.
  env.Run(0.2f);
  ASSERT_EQ(echo->got.size(), 1u);
  EXPECT_EQ(echo->got[0], (std::pair<std::string, std::string>("Pong", "early")));
  env.Run(0.2f);
  ASSERT_EQ(echo->got.size(), 2u);
  EXPECT_EQ(echo->got[1].second, "late");
  // The small tolerance absorbs float rounding in the summed frame times.
  EXPECT_GE(echo->at[1], 0.3f - 1e-4f);
  EXPECT_TRUE(other->got.empty());
  EXPECT_EQ(q.Pending(), 0u);
}

TEST(NativeMessageQueueTest, GameTimeMessagesWaitWhilePausedRealTimeOnesDoNot) {
  SdkEnvironment env;
  auto* echo = env.Active().CreateObject("Receiver")->AddComponent<Echo>();
  int realCalls = 0;
  // With the scale at zero the game clock stands still, so 0.5 s of frames uses up none of the 0.3
  // s game delay. The posted callback passes true and counts real time instead.
  engine::Time::SetTimeScale(0);
  NativeMessageQueue::Current().Send("Receiver", "Ping", "game", 0.3f);
  NativeMessageQueue::Current().Post([&] { ++realCalls; }, 0.3f, true);
  env.Run(0.5f);
  EXPECT_TRUE(echo->got.empty());
  EXPECT_EQ(realCalls, 1);
  engine::Time::SetTimeScale(1);
  env.Run(0.5f);
  EXPECT_EQ(echo->got.size(), 1u);
}

TEST(NativeMessageQueueTest, MissingObjectOrHandlerIsDroppedWithAWarning) {
  SdkEnvironment env;
  LogCapture log;
  env.Active().CreateObject("Receiver")->AddComponent<Echo>();
  EXPECT_FALSE(NativeMessageQueue::Deliver("Nobody", "Ping", ""));
  EXPECT_TRUE(log.Contains("no scene object Nobody"));
  EXPECT_FALSE(NativeMessageQueue::Deliver("Receiver", "Unknown", ""));
  EXPECT_TRUE(log.Contains("Unknown has no receiver on Receiver"));
  EXPECT_TRUE(NativeMessageQueue::Deliver("Receiver", "Ping", "x"));
}

TEST(NativeMessageQueueTest, EveryReceiverOnTheObjectIsOffered) {
  SdkEnvironment env;
  auto* obj = env.Active().CreateObject("Receiver");
  auto* a = obj->AddComponent<Echo>();
  auto* b = obj->AddComponent<Echo>();
  EXPECT_TRUE(NativeMessageQueue::Deliver("Receiver", "Ping", "both"));
  EXPECT_EQ(a->got.size(), 1u);
  EXPECT_EQ(b->got.size(), 1u);
}

TEST(NativeMessageQueueTest, WhatACallbackPostsWaitsForTheNextFrame) {
  SdkEnvironment env;
  int inner = 0;
  // Neither Post gives a delay, yet the inner one must miss the frame that queued it. If a frame
  // drained the queue until it was empty, a callback that reposts itself would never let the frame
  // end.
  NativeMessageQueue::Current().Post([&] { NativeMessageQueue::Current().Post([&] { ++inner; }); });
  env.Frame();
  EXPECT_EQ(inner, 0);
  env.Frame();
  EXPECT_EQ(inner, 1);
}

}  // namespace
}  // namespace bd
