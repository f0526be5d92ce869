// The rooms' recent scores as the house draws from them: kept for their age and shared, read
// again once older, and read for every begin while a room has too few.
#include <gtest/gtest.h>

#include "SettingCases.h"
#include "StoreFixture.h"
#include "matches/RecentScoreSample.h"

namespace bd::server::test {
namespace {

class RecentScoreSampleTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    db_.Exec("INSERT INTO users(id, created_at, name) VALUES (1, 0, 'a'), (2, 0, 'b');"
             "INSERT INTO ratings(user_id, rating, deviation, volatility, games, updated_at) "
             "VALUES(1, 1700000, 80000, 60000, 30, 0);"
             "INSERT INTO matches(id, room_id, seed, created_at, open) VALUES(1, 2, 7, 0, 0), (2, 3, 7, 0, 0)");
  }
  // A replayed game of player 1 (rated) or 2 (unrated) in `room`, ended after every earlier one.
  void Played(int room, int score, int user = 1) {
    auto q = db_.Prepare(
        "INSERT INTO games(match_id, user_id, game_no, room_id, status, score, fee_units, created_at, ended_at, verified) "
        "VALUES(?1, ?2, ?3, ?4, 6, ?5, 100, 0, ?3, 1)");
    ++gameNo_;
    q->Bind(1, room == 2 ? 1 : 2).Bind(2, user).Bind(3, gameNo_).Bind(4, room).Bind(5, score).Run();
  }
  static std::vector<int64_t> ScoresOf(const RecentScoreSample::Scores& s) {
    std::vector<int64_t> out;
    for (const auto& r : s) out.push_back(r.score);
    return out;
  }
  RecentScoreSample Sample(int64_t maxAgeMs) {
    return RecentScoreSample(maxAgeMs, [this] { return nowMs_; });
  }

  int64_t nowMs_ = 50000;
  int gameNo_ = 0;
};

TEST_F(RecentScoreSampleTest, KeptForItsAgeThenReadAgain) {
  RecentScoreSample sample = Sample(1000);
  Played(2, 10);
  Played(2, 20, 2);
  const auto first = sample.Of(db_, 2, 50, 1);
  EXPECT_EQ(ScoresOf(*first), (std::vector<int64_t>{20, 10})) << "newest first";
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0].rating, std::nullopt) << "player 2 is unrated";
  EXPECT_EQ((*first)[1].rating, 1700000);

  Played(2, 30);
  nowMs_ += 999;
  EXPECT_EQ(sample.Of(db_, 2, 50, 1), first) << "within its age the kept scores serve";
  nowMs_ += 1;
  EXPECT_EQ(ScoresOf(*sample.Of(db_, 2, 50, 1)), (std::vector<int64_t>{30, 20, 10})) << "at its age it is read again";
  EXPECT_EQ(ScoresOf(*sample.Of(db_, 2, 2, 1)), (std::vector<int64_t>{30, 20})) << "a window of another size is read";
}

TEST_F(RecentScoreSampleTest, RoomsAreKeptApart) {
  RecentScoreSample sample = Sample(1000);
  Played(2, 10);
  Played(3, 99);
  EXPECT_EQ(ScoresOf(*sample.Of(db_, 2, 50, 1)), std::vector<int64_t>{10});
  EXPECT_EQ(ScoresOf(*sample.Of(db_, 3, 50, 1)), std::vector<int64_t>{99});
  EXPECT_TRUE(sample.Of(db_, 4, 50, 0)->empty());
}

// While a room has fewer than enough scores, each new one counts: it is read for every draw.
// No age reads for every draw as well.
TEST_F(RecentScoreSampleTest, ReadForEveryDrawWhileTooFewOrWithoutAge) {
  struct Case {
    int64_t maxAgeMs;
    int enough;
    std::vector<size_t> seen;  // scores the draw sees after each of five games, the clock stopped
  };
  for (const Case& c : {Case{1000, 3, {1, 2, 3, 3, 3}}, Case{0, 1, {1, 2, 3, 4, 5}}, Case{1000, 1, {1, 1, 1, 1, 1}}}) {
    db_.Exec("DELETE FROM games");
    RecentScoreSample sample = Sample(c.maxAgeMs);
    EXPECT_TRUE(sample.Of(db_, 2, 50, c.enough)->empty());
    std::vector<size_t> seen;
    for (int played = 1; played <= 5; ++played) {
      Played(2, played);
      seen.push_back(sample.Of(db_, 2, 50, c.enough)->size());
    }
    EXPECT_EQ(seen, c.seen) << "age " << c.maxAgeMs << ", enough " << c.enough;
  }
}

TEST(RecentScoreSampleSetting, MaxAgeMustBeZeroToAMinute) {
  ExpectSettingCases("house_rules", "recent_scores_max_age_ms",
                     {{0, true}, {1000, true}, {60000, true}, {-1, false}, {60001, false}},
                     [](const ServerConfig& c) { return c.recentScoresMaxAgeMs; });
}

}  // namespace
}  // namespace bd::server::test
