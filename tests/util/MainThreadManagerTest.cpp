/*
 * Checks that work handed over from other threads waits in a queue until the engine steps, then
 * runs on the main thread. Each test builds an engine first, calls Init, queues actions and counts
 * their effects after a step of one sixtieth of a second.
 */
#include "util/MainThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Engine.h"

namespace bd {
namespace {

TEST(MainThreadManagerTest, WorkFromAnotherThreadRunsOnTheMainThreadInOrder) {
  engine::Engine eng;
  MainThreadManager::Init();
  MainThreadManager::Init();  // a second call does not hook the loop twice
  EXPECT_TRUE(MainThreadManager::IsMainThread());

  const std::thread::id main = std::this_thread::get_id();
  std::vector<int> order;
  bool allOnMain = true;
  std::thread worker([&] {
    EXPECT_FALSE(MainThreadManager::IsMainThread());
    for (int i = 0; i < 5; ++i)
      MainThreadManager::RunOnMainThread([&, i] {
        order.push_back(i);
        allOnMain = allOnMain && std::this_thread::get_id() == main;
      });
  });
  // The join guarantees that all five actions are queued, so an empty order here means they are
  // waiting and not merely late.
  worker.join();
  EXPECT_TRUE(order.empty());  // later, not at once
  eng.Step(1.0f / 60);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(allOnMain);
  eng.Step(1.0f / 60);
  EXPECT_EQ(order.size(), 5u);  // each runs once
}

TEST(MainThreadManagerTest, ActionsQueuedByActionsRunInALaterFrame) {
  engine::Engine eng;
  MainThreadManager::Init();
  int runs = 0;
  MainThreadManager::RunOnMainThread([&] {
    ++runs;
    // Queued while the first step is running its actions, so the count is 1 after that step and 2
    // after the next.
    MainThreadManager::RunOnMainThread([&] { ++runs; });
  });
  eng.Step(1.0f / 60);
  EXPECT_EQ(runs, 1);
  eng.Step(1.0f / 60);
  EXPECT_EQ(runs, 2);
}

TEST(MainThreadManagerTest, ManyThreadsAtOnceLoseNothing) {
  engine::Engine eng;
  MainThreadManager::Init();
  // A plain int is enough because the workers only queue the increments; 8 threads with 250 each
  // give 2000.
  int total = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 250; ++i) MainThreadManager::RunOnMainThread([&] { ++total; });
    });
  for (auto& w : workers) w.join();
  eng.Step(1.0f / 60);
  EXPECT_EQ(total, 2000);
}

}  // namespace
}  // namespace bd
