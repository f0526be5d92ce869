#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "db/Database.h"
#include "rating/Glicko2.h"

namespace bd::server {

// Every player's rating, kept in the database so that every server instance sees the same one.
// A player who has never played a rated game has the starting rating.
class RatingStore {
 public:
  static Rating Get(Database& db, int64_t userId);
  static int64_t GamesRated(Database& db, int64_t userId);
  // The rating as stored, in thousandths (what matching compares).
  static int64_t Thousandths(Database& db, int64_t userId);
  // A live login token's user (`tokenKey`: TokenStore::Key) with that user's rating in
  // thousandths, in one read (a reading connection's, before a job); none when the token is
  // unknown or expired.
  struct RatingOfToken {
    int64_t userId = 0;
    int64_t thousandths = 0;
  };
  static std::optional<RatingOfToken> LoadRatingOfToken(Database& db, const std::string& tokenKey, int64_t now);
  // What a player without a stored rating counts as, in thousandths.
  static int64_t StartingThousandths() { return static_cast<int64_t>(Rating{}.rating * 1000.0); }

  // Rates one settled duel. `score` is the first player's result (1 win, 0.5 tie, 0 loss);
  // with no second player the first played the house, which plays at the first player's own
  // rating, so only the result counts. Both use the ratings from before this duel.
  static void RecordDuel(Database& db, int64_t userId, std::optional<int64_t> rivalId, double score, int64_t now);

 private:
  static void Put(Database& db, int64_t userId, const Rating& rating, int64_t now);
};

}  // namespace bd::server
