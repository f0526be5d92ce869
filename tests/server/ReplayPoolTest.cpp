// The replay workers: answers equal to a replay in this process, and workers that crash, answer
// nonsense or hang cost one replay, never the caller.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "SettingCases.h"
#include "game/GameReplay.h"
#include "game/InputLog.h"
#include "replay/ReplayPool.h"
#include "support/PlayedGame.h"

namespace bd::server::test {
namespace {

// A game played here the way a client plays it, so that its log fits the game's rules.
const std::string& PlayedLog() {
  static const std::string log = bd::test::PlayGame(42, 30, false).text;
  return log;
}

TEST(ReplayPool, AWorkersAnswerIsTheReplayOfThisBuild) {
  ReplayPool pool({"", 2, 5000, 10000});
  const bd::test::PlayedGame played = bd::test::PlayGame(42, 30);
  ASSERT_TRUE(played.replay.ok) << played.replay.error;
  ReplayPool::Outcome out = pool.Replay(42, played.text);
  ASSERT_TRUE(out.done) << out.failure;
  ASSERT_TRUE(out.result.ok) << out.result.error;
  EXPECT_EQ(out.result.score(), played.score) << "the worker scores the game as it was played";
  EXPECT_EQ(out.result.ToJson(), played.replay.ToJson());
  // A log no game can play is an answer too: the game refuses it.
  ReplayPool::Outcome bad = pool.Replay(42, "v1;e=10;t=1,1");
  ASSERT_TRUE(bad.done);
  EXPECT_FALSE(bad.result.ok);
  EXPECT_FALSE(pool.Replay(42, "v1;e=10;t=\nv1;e=10;t=").done) << "one request, one line";
}

TEST(ReplayPool, ManyCallersShareTheWorkers) {
  ReplayPool pool({"", 2, 5000, 10000});
  std::atomic<int> done{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 6; ++i)
    callers.emplace_back([&] {
      ReplayPool::Outcome out = pool.Replay(42, PlayedLog());
      if (out.done && out.result.ok) ++done;
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(done, 6);
  EXPECT_LE(pool.started(), 2);
}

class BrokenWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("bd-replay-pool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Script(const char* name, const char* body) {
    std::filesystem::path p = dir_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    return p.string();
  }
  std::filesystem::path dir_;
};

TEST_F(BrokenWorker, CrashNonsenseAndHangEachCostOneReplay) {
  struct Case {
    std::string executable;
    const char* failure;  // nullptr: any failure
  };
  const Case cases[] = {
      {"/bin/false", nullptr},  // gone before or after the request was sent
      {Script("nonsense.sh", "read line; echo '{\"no\":1}'; sleep 1"), "not a replay result"},
      {Script("hang.sh", "exec sleep 30"), "out of time"},
      {(dir_ / "missing").string(), "cannot start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    ReplayPool pool({c.executable, 1, 200, 0});
    for (int attempt = 0; attempt < 2; ++attempt) {
      ReplayPool::Outcome out = pool.Replay(42, PlayedLog());
      EXPECT_FALSE(out.done);
      EXPECT_FALSE(out.failure.empty());
      if (c.failure) {
        EXPECT_NE(out.failure.find(c.failure), std::string::npos) << out.failure;
      }
    }
    EXPECT_EQ(pool.started(), 2) << "each failed worker is replaced";
  }
}

TEST(ReplayPool, WorkersStartedAheadServeTheReplaysAndKeepToTheLimit) {
  ReplayPool pool({"", 2, 5000, 10000});
  pool.StartWorkers(5);
  // Both places are the starter's, so this replay waits for a worker it started.
  ReplayPool::Outcome out = pool.Replay(42, PlayedLog());
  ASSERT_TRUE(out.done) << out.failure;
  EXPECT_TRUE(out.result.ok) << out.result.error;
  std::vector<std::thread> callers;
  std::atomic<int> done{0};
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&] { done += pool.Replay(42, PlayedLog()).done ? 1 : 0; });
  for (auto& t : callers) t.join();
  EXPECT_EQ(done, 4);
  EXPECT_EQ(pool.started(), 2) << "never more than the limit, and none started twice";
  const ReplayPool::Stats stats = pool.stats();
  EXPECT_EQ(stats.replays, 5) << "the starter's own first games are not counted as replays";
  EXPECT_EQ(stats.spawns, 2);
  EXPECT_EQ(stats.failed, 0);
  EXPECT_GT(stats.workerCpuMs, 0) << "the workers time their replays";
  EXPECT_GE(stats.exchangeMs, stats.workerWallMs);
}

TEST_F(BrokenWorker, StartingAheadStopsAtABrokenWorkerAndReplaysStillAnswer) {
  for (const std::string& exe : {std::string("/bin/false"), Script("nonsense.sh", "read line; echo '{\"no\":1}'; sleep 1"),
                                 (dir_ / "missing").string()}) {
    SCOPED_TRACE(exe);
    ReplayPool pool({exe, 3, 200, 0});
    pool.StartWorkers(3);
    // Whatever the starter did, a replay comes back failed, never hangs.
    ReplayPool::Outcome out = pool.Replay(42, PlayedLog());
    EXPECT_FALSE(out.done);
    EXPECT_FALSE(out.failure.empty());
    pool.Stop();
    // The starter gave up at its first worker; the replay started at most one of its own.
    EXPECT_LE(pool.started(), 2);
  }
}

TEST_F(BrokenWorker, AWorkerRunsUnderTheNormalPolicyWhateverThreadStartedIt) {
  // Stands in for a worker and answers with its own scheduling policy as the replay's error.
  const std::string reporter =
      Script("policy.sh", "read line; p=$(chrt -p $$ | head -n 1); echo \"{\\\"ok\\\":false,\\\"error\\\":\\\"$p\\\"}\"");
  ReplayPool pool({reporter, 1, 5000, 5000});
  ReplayPool::Outcome out;
  // Started from a batch thread, as the HTTP workers are.
  std::thread batch([&] {
    sched_param param{};
    ASSERT_EQ(sched_setscheduler(0, SCHED_BATCH, &param), 0);
    out = pool.Replay(42, PlayedLog());
    // It waited on the replay under the normal policy, and has its own back.
    EXPECT_EQ(sched_getscheduler(0), SCHED_BATCH);
  });
  batch.join();
  ASSERT_TRUE(out.done) << out.failure;
  EXPECT_NE(out.result.error.find("SCHED_OTHER"), std::string::npos) << out.result.error;
}

TEST_F(BrokenWorker, AWorkerHoldsNoneOfTheServersFiles) {
  // A pipe another thread has open, without close-on-exec, while the worker starts.
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  const std::string body = "read line; if [ -e /proc/$$/fd/" + std::to_string(held[1]) +
                           " ]; then r=open; else r=closed; fi; echo \"{\\\"ok\\\":false,\\\"error\\\":\\\"$r\\\"}\"";
  ReplayPool pool({Script("files.sh", body.c_str()), 1, 5000, 5000});
  ReplayPool::Outcome out = pool.Replay(42, PlayedLog());
  ::close(held[0]);
  ::close(held[1]);
  ASSERT_TRUE(out.done) << out.failure;
  EXPECT_EQ(out.result.error, "closed");
}

TEST_F(BrokenWorker, StopDoesNotWaitForAWorkerStartingAhead) {
  // Its first game would be given a minute: Stop must cut that short.
  ReplayPool pool({Script("hang.sh", "exec sleep 120"), 1, 60000, 0});
  pool.StartWorkers(1);
  // Started (counted with the wait it is in, under one lock): the starter is now waiting on it.
  while (pool.stats().spawns == 0) std::this_thread::yield();
  const auto began = std::chrono::steady_clock::now();
  pool.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  EXPECT_FALSE(pool.Replay(42, PlayedLog()).done);
}

// How many workers start with a server: none or more; the shipped file starts four.
TEST(ReplaySetting, WorkersStartedWithTheServerAreNoneOrMore) {
  ExpectSettingCases("replay", "start_workers", {{0, true}, {4, true}, {64, true}, {-1, false}},
                     [](const ServerConfig& c) { return c.replayStartWorkers; });
  ServerConfig shipped;
  std::string error;
  ASSERT_TRUE(shipped.Load(ServerOptions().configPath, nlohmann::json::object(), &error)) << error;
  EXPECT_EQ(shipped.replayStartWorkers, 4);
}

TEST(ReplayPool, AStoppedPoolFailsAtOnce) {
  ReplayPool pool({"", 1, 5000, 10000});
  pool.Stop();
  ReplayPool::Outcome out = pool.Replay(42, PlayedLog());
  EXPECT_FALSE(out.done);
  EXPECT_NE(out.failure.find("stopping"), std::string::npos);
}

}  // namespace
}  // namespace bd::server::test
