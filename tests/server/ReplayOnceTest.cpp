// Copies of one game/end at once: one replay for copies of one log, one replay at a time per
// game, and other games not held up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "replay/ReplayOnce.h"

namespace bd::server {
namespace {

using namespace std::chrono_literals;

ReplayPool::Outcome Done(int score) {
  ReplayPool::Outcome o;
  o.done = true;
  o.result.ok = true;
  o.result.knife_score = score;
  return o;
}

// A replay that runs until the test lets it finish, counting how many run at once.
class HeldReplays {
 public:
  ReplayOnce::Run Make(int score) {
    return [this, score] {
      {
        std::unique_lock<std::mutex> lock(m_);
        ++started_;
        peak_ = std::max(peak_, ++running_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        --running_;
      }
      return Done(score);
    };
  }
  bool WaitStarted(int n, std::chrono::milliseconds bound = 5s) {
    std::unique_lock<std::mutex> lock(m_);
    return changed_.wait_for(lock, bound, [&] { return started_ >= n; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    changed_.notify_all();
  }
  int started() {
    std::lock_guard<std::mutex> lock(m_);
    return started_;
  }
  int peak() {
    std::lock_guard<std::mutex> lock(m_);
    return peak_;
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  int started_ = 0, running_ = 0, peak_ = 0;
  bool released_ = false;
};

TEST(ReplayOnce, CopiesOfOneLogSentAtOnceShareOneReplay) {
  ReplayOnce once;
  HeldReplays held;
  std::vector<std::future<ReplayPool::Outcome>> copies;
  for (int i = 0; i < 8; ++i)
    copies.push_back(std::async(std::launch::async, [&, i] { return once.Replay("7:3:42", "log", held.Make(100 + i)); }));
  ASSERT_TRUE(held.WaitStarted(1));
  const auto bound = std::chrono::steady_clock::now() + 5s;
  while (once.Callers("7:3:42") < 8 && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(once.Callers("7:3:42"), 8) << "the copies did not all come in";
  held.Release();
  std::vector<int> scores;
  for (auto& c : copies) scores.push_back(c.get().result.knife_score);
  EXPECT_EQ(held.started(), 1);
  for (int s : scores) EXPECT_EQ(s, scores.front()) << "a copy got an outcome of its own";
  EXPECT_EQ(once.Callers("7:3:42"), 0);
}

TEST(ReplayOnce, DifferentLogsOfOneGameReplayOneAtATimeEachForItself) {
  ReplayOnce once;
  HeldReplays held;
  auto first = std::async(std::launch::async, [&] { return once.Replay("7:3:42", "log A", held.Make(1)); });
  ASSERT_TRUE(held.WaitStarted(1));
  auto second = std::async(std::launch::async, [&] { return once.Replay("7:3:42", "log B", held.Make(2)); });
  // The second log waits for the first replay of its game instead of taking a second worker.
  EXPECT_FALSE(held.WaitStarted(2, 100ms));
  held.Release();
  EXPECT_EQ(first.get().result.knife_score, 1);
  EXPECT_EQ(second.get().result.knife_score, 2) << "a different log borrowed another log's outcome";
  EXPECT_EQ(held.started(), 2);
  EXPECT_EQ(held.peak(), 1);
}

TEST(ReplayOnce, OtherGamesAreNotHeldUp) {
  ReplayOnce once;
  HeldReplays held;
  auto a = std::async(std::launch::async, [&] { return once.Replay("7:3:42", "log", held.Make(1)); });
  auto b = std::async(std::launch::async, [&] { return once.Replay("8:1:42", "log", held.Make(2)); });
  EXPECT_TRUE(held.WaitStarted(2)) << "one game's replay waited for another's";
  held.Release();
  EXPECT_EQ(a.get().result.knife_score, 1);
  EXPECT_EQ(b.get().result.knife_score, 2);
  EXPECT_EQ(held.peak(), 2);
}

TEST(ReplayOnce, AFailedReplayIsSharedAndALaterCallReplaysAfresh) {
  ReplayOnce once;
  int runs = 0;
  auto failing = [&] {
    ++runs;
    ReplayPool::Outcome o;
    o.failure = "time limit";
    return o;
  };
  EXPECT_FALSE(once.Replay("7:3:42", "log", failing).done);
  // Once every caller is gone the game is forgotten: the verifier's later try replays again.
  EXPECT_EQ(once.Callers("7:3:42"), 0);
  EXPECT_TRUE(once.Replay("7:3:42", "log", [&] {
                    ++runs;
                    return Done(5);
                  }).done);
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace bd::server
