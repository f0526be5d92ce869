// Ratings kept in the database: a duel moves both players from their ratings before it, a game
// against the house counts against the player's own rating, and what is stored reads back.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "db/Schema.h"
#include "rating/RatingStore.h"

namespace bd::server::test {
namespace {

class RatingStoreTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    std::string error;
    ASSERT_TRUE(db_.Open(DbPath(), &error)) << error;
    lock_ = db_.Lock();
    Schema::Migrate(db_);
    db_.Exec("INSERT INTO users(id, created_at, name) VALUES (1, 0, 'a'), (2, 0, 'b'), (3, 0, 'c')");
  }
  void TearDown() override {
    lock_.unlock();
    db_.Close();
    ServerFixture::TearDown();
  }
  Database db_;
  std::unique_lock<std::mutex> lock_;
};

TEST_F(RatingStoreTest, AnUnratedPlayerStartsAtTheDefault) {
  const Rating r = RatingStore::Get(db_, 1);
  EXPECT_DOUBLE_EQ(r.rating, 1500);
  EXPECT_DOUBLE_EQ(r.deviation, 350);
  EXPECT_EQ(RatingStore::GamesRated(db_, 1), 0);
}

TEST_F(RatingStoreTest, ADuelMovesBothFromTheirRatingsBeforeIt) {
  RatingStore::RecordDuel(db_, 1, 2, 1.0, 100);
  const Rating a = RatingStore::Get(db_, 1), b = RatingStore::Get(db_, 2);
  EXPECT_GT(a.rating, 1500);
  EXPECT_LT(b.rating, 1500);
  // Equal players before the duel: the changes mirror each other.
  EXPECT_NEAR(a.rating - 1500, 1500 - b.rating, 0.01);
  EXPECT_LT(a.deviation, 350);
  EXPECT_EQ(RatingStore::GamesRated(db_, 1), 1);
  EXPECT_EQ(RatingStore::GamesRated(db_, 2), 1);
  EXPECT_EQ(RatingStore::GamesRated(db_, 3), 0);

  // A tie between the two moves the winner of before back down, the loser up.
  RatingStore::RecordDuel(db_, 2, 1, 0.5, 200);
  EXPECT_LT(RatingStore::Get(db_, 1).rating, a.rating);
  EXPECT_GT(RatingStore::Get(db_, 2).rating, b.rating);
  EXPECT_EQ(RatingStore::GamesRated(db_, 1), 2);
}

TEST_F(RatingStoreTest, TheHouseCountsAgainstThePlayersOwnRating) {
  RatingStore::RecordDuel(db_, 3, std::nullopt, 0.0, 100);
  EXPECT_LT(RatingStore::Get(db_, 3).rating, 1500);
  RatingStore::RecordDuel(db_, 1, std::nullopt, 1.0, 100);
  EXPECT_GT(RatingStore::Get(db_, 1).rating, 1500);
  EXPECT_EQ(RatingStore::GamesRated(db_, 2), 0) << "nobody else is touched";
}

}  // namespace
}  // namespace bd::server::test
