// The database thread: many callers to a batch, each answered with its own result once the batch
// is committed, a failing job undone without touching the others of its batch.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/DbExecutor.h"

namespace bd::server::test {
namespace {

class DbExecutorTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    OpenScratchDatabase(db_, "CREATE TABLE rows (id INTEGER PRIMARY KEY, caller INTEGER NOT NULL, n INTEGER NOT NULL)");
    executor_.Start();
  }
  void TearDown() override {
    executor_.Stop();
    db_.Close();
    ServerFixture::TearDown();
  }
  // `sql` is a literal: statements are cached by the address of their text.
  int64_t Count(const char* sql = "SELECT COUNT(*) FROM rows") {
    auto lock = db_.Lock();
    auto q = db_.Prepare(sql);
    return q->Step() ? q->Int(0) : -1;
  }

  Database db_;
  DbExecutor executor_{db_};
};

// Every caller gets its own result back, none is left waiting, and every write is committed.
TEST_F(DbExecutorTest, ConcurrentCallersEachGetTheirOwnResult) {
  constexpr int kCallers = 24;
  constexpr int kJobs = 150;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int n = 0; n < kJobs; ++n) {
        const std::string got = executor_.Run([&](DbExecutor::Tx& tx) {
          auto q = tx.Db().Prepare("INSERT INTO rows(caller, n) VALUES(?1, ?2)");
          q->Bind(1, c).Bind(2, n).Run();
          return std::to_string(c) + ":" + std::to_string(n);
        });
        if (got != std::to_string(c) + ":" + std::to_string(n)) ++wrong;
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(Count(), kCallers * kJobs);
}

// Jobs that throw share batches with jobs that succeed: only the thrower's writes are undone,
// and only the thrower sees the error.
TEST_F(DbExecutorTest, AFailingJobIsUndoneAloneAndItsCallerGetsTheError) {
  constexpr int kCallers = 12;
  constexpr int kJobs = 60;
  std::atomic<int> errors{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int n = 0; n < kJobs; ++n) {
        const bool fails = (c + n) % 3 == 0;
        try {
          const std::string got = executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
            auto q = tx.Db().Prepare("INSERT INTO rows(caller, n) VALUES(?1, ?2)");
            q->Bind(1, c).Bind(2, fails ? -1 : n).Run();
            if (fails) throw std::runtime_error("refused");
            return "ok";
          });
          if (fails || got != "ok") ++wrong;
        } catch (const std::runtime_error& e) {
          if (!fails || std::string(e.what()) != "refused") ++wrong;
          ++errors;
        }
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  int expectedErrors = 0;
  for (int c = 0; c < kCallers; ++c)
    for (int n = 0; n < kJobs; ++n) expectedErrors += (c + n) % 3 == 0;
  EXPECT_EQ(errors.load(), expectedErrors);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rows WHERE n = -1"), 0);
  EXPECT_EQ(Count(), kCallers * kJobs - expectedErrors);
}

TEST_F(DbExecutorTest, UndoDropsWhatTheJobWroteSoFarAndLetsItGoOn) {
  executor_.Run([](DbExecutor::Tx& tx) {
    tx.Db().Prepare("INSERT INTO rows(caller, n) VALUES(1, 1)")->Run();
    tx.Undo();
    tx.Db().Prepare("INSERT INTO rows(caller, n) VALUES(1, 2)")->Run();
    return std::string();
  });
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rows WHERE n = 2"), 1);
}

TEST_F(DbExecutorTest, RunAfterStopIsRefused) {
  executor_.Stop();
  EXPECT_THROW(executor_.Run([](DbExecutor::Tx&) { return std::string(); }), DatabaseError);
}

}  // namespace
}  // namespace bd::server::test
