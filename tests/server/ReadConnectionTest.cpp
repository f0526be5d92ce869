#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "ServerFixture.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "util/Crypto.h"

namespace bd::server::test {
namespace {

class ReadConnection : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    OpenScratchDatabase(db_, "CREATE TABLE kv (k INTEGER PRIMARY KEY, v TEXT NOT NULL); INSERT INTO kv VALUES (1, 'first');");
  }
  void TearDown() override {
    db_.Close();
    ServerFixture::TearDown();
  }

  static std::string ValueOf(Database& db, int64_t k) {
    auto q = db.Prepare("SELECT v FROM kv WHERE k = ?1");
    q->Bind(1, k);
    return q->Step() ? q->Text(0) : std::string("<none>");
  }

  Database db_;
};

TEST_F(ReadConnection, SeesEveryCommitButNothingUncommitted) {
  {
    Database::Reader reader = db_.Read();
    EXPECT_EQ(ValueOf(*reader, 1), "first");
  }
  auto lock = db_.Lock();
  db_.Begin();
  db_.Prepare("UPDATE kv SET v = 'second' WHERE k = 1")->Run();
  db_.Prepare("INSERT INTO kv VALUES (2, 'new')")->Run();
  // The writer holds its lock and an open transaction: a reader on another thread neither waits
  // for it nor sees its writes.
  auto during = std::async(std::launch::async, [this] {
    Database::Reader reader = db_.Read();
    return ValueOf(*reader, 1) + "/" + ValueOf(*reader, 2);
  });
  ASSERT_EQ(during.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(during.get(), "first/<none>");
  db_.Commit();
  // The same (pooled) connection, now after the commit.
  Database::Reader reader = db_.Read();
  EXPECT_EQ(ValueOf(*reader, 1), "second");
  EXPECT_EQ(ValueOf(*reader, 2), "new");
}

TEST_F(ReadConnection, RefusesWrites) {
  {
    Database::Reader reader = db_.Read();
    EXPECT_THROW(reader->Prepare("UPDATE kv SET v = 'bad' WHERE k = 1")->Run(), DatabaseError);
  }
  auto lock = db_.Lock();
  EXPECT_EQ(ValueOf(db_, 1), "first");
}

TEST_F(ReadConnection, ConcurrentReadersGetTheirOwnConnections) {
  Database::Reader a = db_.Read();
  Database::Reader b = db_.Read();
  EXPECT_NE(&*a, &*b);
  EXPECT_EQ(ValueOf(*a, 1), "first");
  EXPECT_EQ(ValueOf(*b, 1), "first");
}

TEST_F(ReadConnection, NoneAfterClose) {
  { Database::Reader kept = db_.Read(); }
  Database::Reader lent = db_.Read();
  db_.Close();
  EXPECT_THROW(db_.Read(), DatabaseError);
  // Still usable by the thread that holds it, and dropped (not pooled) when given back.
  EXPECT_EQ(ValueOf(*lent, 1), "first");
}

TEST(CryptoDraws, RandomBelowStaysInRangeAndCoversIt) {
  struct Case {
    uint32_t bound;
    int draws;
  };
  for (const Case c : {Case{1, 50}, Case{2, 200}, Case{7, 2000}, Case{1000, 20000}}) {
    std::set<uint32_t> seen;
    for (int i = 0; i < c.draws; ++i) {
      const uint32_t v = Crypto::RandomBelow(c.bound);
      ASSERT_LT(v, c.bound) << "bound " << c.bound;
      seen.insert(v);
    }
    // Every value of a small range turns up; with 20 draws per value missing one has a chance
    // of about 1000 * e^-20.
    EXPECT_EQ(seen.size(), c.bound) << "bound " << c.bound;
  }
  EXPECT_EQ(Crypto::RandomBelow(0), 0u);
}

TEST(CryptoDraws, SeedsDifferAcrossThreadsAndUseAllBits) {
  // Each thread draws from its own block; blocks must not repeat one another.
  std::set<int32_t> seeds;
  uint32_t orBits = 0;
  for (int t = 0; t < 4; ++t) {
    std::vector<int32_t> drawn;
    std::thread([&drawn] {
      for (int i = 0; i < 600; ++i) drawn.push_back(Crypto::RandomSeed());  // crosses a refill
    }).join();
    for (int32_t s : drawn) {
      seeds.insert(s);
      orBits |= static_cast<uint32_t>(s);
    }
  }
  EXPECT_GT(seeds.size(), 2390u);  // 2400 draws of 32 bits: a repeat or two at most
  EXPECT_EQ(orBits, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace bd::server::test
