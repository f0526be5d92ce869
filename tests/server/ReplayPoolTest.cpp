// The replay workers: answers equal to a replay in this process, and workers that crash, answer
// nonsense or hang cost one replay, never the caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "game/GameReplay.h"
#include "game/InputLog.h"
#include "replay/ReplayPool.h"

namespace bd::server::test {
namespace {

const char* kLog = "v1;e=2177;t=40,63,29,29,29,47,27,134,67,29,57,41,29,33,128,35,29,29,29,33,29,37,135,29,30,29,64,29,29,34,29,"
                   "242,29,29,39,35,29,79,35,33,29";

TEST(ReplayPool, AWorkersAnswerIsTheReplayOfThisBuild) {
  ReplayPool pool({"", 2, 5000, 10000});
  ReplayPool::Outcome out = pool.Replay(42, kLog);
  ASSERT_TRUE(out.done) << out.failure;
  GameReplayResult here = ReplayGame(42, *DecodeInputLog(kLog).log);
  EXPECT_EQ(out.result.ToJson(), here.ToJson());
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
      if (pool.Replay(42, kLog).done) ++done;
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
      ReplayPool::Outcome out = pool.Replay(42, kLog);
      EXPECT_FALSE(out.done);
      EXPECT_FALSE(out.failure.empty());
      if (c.failure) {
        EXPECT_NE(out.failure.find(c.failure), std::string::npos) << out.failure;
      }
    }
    EXPECT_EQ(pool.started(), 2) << "each failed worker is replaced";
  }
}

TEST(ReplayPool, AStoppedPoolFailsAtOnce) {
  ReplayPool pool({"", 1, 5000, 10000});
  pool.Stop();
  ReplayPool::Outcome out = pool.Replay(42, kLog);
  EXPECT_FALSE(out.done);
  EXPECT_NE(out.failure.find("stopping"), std::string::npos);
}

}  // namespace
}  // namespace bd::server::test
