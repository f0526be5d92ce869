// Ratings kept in the database: a duel moves both players from their ratings before it, a game
// against the house counts against the player's own rating, and what is stored reads back.
#include <gtest/gtest.h>

#include <array>

#include "StoreFixture.h"
#include "accounts/TokenStore.h"
#include "config/RoomConfig.h"
#include "config/ServerConfig.h"
#include "matches/HouseRival.h"
#include "matches/MatchStore.h"
#include "rating/RatingStore.h"

namespace bd::server::test {
namespace {

class RatingStoreTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    db_.Exec("INSERT INTO users(id, created_at, name) VALUES (1, 0, 'a'), (2, 0, 'b'), (3, 0, 'c')");
  }
  // Players 1, 2 and 3 at these ratings (thousandths), ten replayed scores each in room 2:
  // 900 for players 1 and 2, `thirdScore` for player 3.
  void RatedScores(const std::array<int64_t, 3>& ratings, int thirdScore) {
    auto r = db_.Prepare(
        "INSERT INTO ratings(user_id, rating, deviation, volatility, games, updated_at) VALUES(?1, ?2, 80000, 60000, 30, 0)");
    for (int user = 1; user <= 3; ++user) {
      r->Reset();
      r->Bind(1, user).Bind(2, ratings[static_cast<size_t>(user - 1)]).Run();
    }
    db_.Exec("INSERT INTO matches(id, room_id, seed, created_at, open) VALUES(1, 2, 7, 0, 0);");
    auto q = db_.Prepare(
        "INSERT INTO games(match_id, user_id, game_no, room_id, status, score, fee_units, created_at, ended_at, verified) "
        "VALUES(1, ?1, ?2, 2, 6, ?3, 100, 0, ?2, 1)");
    for (int i = 0; i < 30; ++i) {
      q->Reset();
      const int user = i % 3 + 1;
      q->Bind(1, user).Bind(2, i + 2).Bind(3, user == 3 ? thirdScore : 900).Run();
    }
  }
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

// The house facing a player plays a score of players near that player's rating, while there are
// enough of them; otherwise one of everybody's.
TEST_F(RatingStoreTest, TheHousePlaysFromScoresNearThePlayersRating) {
  // Players 1 and 2 are strong and score 900; player 3 is weak and scores 300.
  RatedScores({2000000, 1950000, 1100000}, 300);
  ServerConfig config;
  config.houseNames = {"House"};
  config.houseRatingFloor = 0;  // each player's own band, however low
  RoomConfig room;
  room.id = 2;
  room.houseScoreMin = room.houseScoreMax = 50;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(HouseRival::Draw(db_, config, room, 3).score, 300) << "the weak player meets the weak scores";
    EXPECT_EQ(HouseRival::Draw(db_, config, room, 1).score, 900) << "the strong one the strong";
  }
  // Nobody near a middling player: the whole room's sample.
  bool sawBoth[2] = {false, false};
  for (int i = 0; i < 200; ++i) {
    const int score = HouseRival::Draw(db_, config, room, std::optional<int64_t>()).score;
    ASSERT_TRUE(score == 300 || score == 900) << score;
    sawBoth[score == 900] = true;
  }
  EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
  db_.Exec("INSERT INTO users(id, created_at, name) VALUES (4, 0, 'd');"
           "INSERT INTO ratings(user_id, rating, deviation, volatility, games, updated_at) VALUES(4, 1550000, 80000, 60000, 30, 0)");
  const int middling = HouseRival::Draw(db_, config, room, 4).score;
  EXPECT_TRUE(middling == 300 || middling == 900) << middling;
}

// A player who sank their rating (losing cheap games on purpose) meets the house at the floor:
// the house plays from the scores of players near the floor, never from those far below it.
TEST_F(RatingStoreTest, TheHouseNeverPlaysFromScoresBelowTheFloor) {
  // Players 1 and 2 score 900 at about 1500; player 3 has sunk to 900 and scores 150 there.
  RatedScores({1520000, 1480000, 900000}, 150);
  ServerConfig config;
  config.houseNames = {"House"};
  RoomConfig room;
  room.id = 2;
  room.houseScoreMin = room.houseScoreMax = 50;
  struct Case {
    int floor;
    int expected;  // the score the house plays against player 3 (a floor within the band of 900 changes nothing)
  };
  for (const Case& c : {Case{1500, 900}, Case{1050, 150}, Case{900, 150}, Case{0, 150}}) {
    config.houseRatingFloor = c.floor;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(HouseRival::Draw(db_, config, room, 3).score, c.expected) << "floor " << c.floor;
  }
  EXPECT_EQ(ServerConfig{}.houseRatingFloor, 1500) << "by default the starting rating";
}

// The rating read with a login token: the token's own player's, the starting one while unrated,
// none for a token that is unknown or expired.
TEST_F(RatingStoreTest, TheRatingReadWithATokenIsItsOwnPlayers) {
  RatedScores({1500000, 1100000, 900000}, 150);
  db_.Exec("DELETE FROM ratings WHERE user_id = 1");
  TokenStore::Store(db_, 1, "token-one", 100);
  TokenStore::Store(db_, 3, "token-three", 100);
  struct Case {
    const char* token;
    int64_t now;
    std::optional<int64_t> user;
    int64_t thousandths;
  };
  for (const Case& c : {Case{"token-three", 50, 3, 900000}, Case{"token-one", 50, 1, RatingStore::StartingThousandths()},
                        Case{"token-three", 100, std::nullopt, 0}, Case{"unknown", 50, std::nullopt, 0}}) {
    const auto read = RatingStore::LoadRatingOfToken(db_, TokenStore::Key(c.token), c.now);
    ASSERT_EQ(read.has_value(), c.user.has_value()) << c.token << " at " << c.now;
    if (!read) continue;
    EXPECT_EQ(read->userId, *c.user);
    EXPECT_EQ(read->thousandths, c.thousandths) << c.token;
  }
}

// The near sample looks only at the room's latest games: an old game of a player near the
// rating counts while it is among them, and once newer games push it out the house plays from
// the whole room's recent scores instead.
TEST_F(RatingStoreTest, TheNearSampleLooksOnlyAtTheRoomsLatestGames) {
  ServerConfig config;
  config.houseNames = {"House"};
  config.houseRatingFloor = 0;
  config.recentScores = 2;
  config.minRecentScores = 1;
  const int lookBack = config.recentScores * MatchStore::kNearLookBack;
  RoomConfig room;
  room.id = 2;
  room.houseScoreMin = room.houseScoreMax = 50;
  for (const int newer : {lookBack - 1, lookBack}) {
    db_.Exec("DELETE FROM games; DELETE FROM matches; DELETE FROM ratings;"
             "INSERT INTO ratings(user_id, rating, deviation, volatility, games, updated_at) VALUES"
             "(1, 1500000, 80000, 60000, 30, 0), (3, 900000, 80000, 60000, 30, 0);"
             "INSERT INTO matches(id, room_id, seed, created_at, open) VALUES(1, 2, 7, 0, 0);"
             "INSERT INTO games(match_id, user_id, game_no, room_id, status, score, fee_units, created_at, ended_at, verified) "
             "VALUES(1, 3, 1, 2, 6, 150, 100, 0, 1, 1)");
    auto q = db_.Prepare(
        "INSERT INTO games(match_id, user_id, game_no, room_id, status, score, fee_units, created_at, ended_at, verified) "
        "VALUES(1, 1, ?1, 2, 6, 900, 100, 0, ?1, 1)");
    for (int i = 0; i < newer; ++i) {
      q->Reset();
      q->Bind(1, i + 2).Run();
    }
    const int expected = newer < lookBack ? 150 : 900;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(HouseRival::Draw(db_, config, room, 3).score, expected) << newer << " newer games";
  }
}

}  // namespace
}  // namespace bd::server::test
