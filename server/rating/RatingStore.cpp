#include "rating/RatingStore.h"

#include "accounts/TokenStore.h"

namespace bd::server {

Rating RatingStore::Get(Database& db, int64_t userId) {
  auto q = db.Prepare("SELECT rating, deviation, volatility FROM ratings WHERE user_id = ?1");
  q->Bind(1, userId);
  if (!q->Step()) return Rating{};
  // Kept in thousandths: integers read back the same on every database.
  return Rating{static_cast<double>(q->Int(0)) / 1000.0, static_cast<double>(q->Int(1)) / 1000.0,
                static_cast<double>(q->Int(2)) / 1e6};
}

int64_t RatingStore::Thousandths(Database& db, int64_t userId) {
  auto q = db.Prepare("SELECT rating FROM ratings WHERE user_id = ?1");
  q->Bind(1, userId);
  return q->Step() ? q->Int(0) : StartingThousandths();
}

std::optional<RatingStore::RatingOfToken> RatingStore::LoadRatingOfToken(Database& db, const std::string& tokenKey,
                                                                        int64_t now) {
  auto q = db.Prepare(
      "SELECT t.user_id, t.expires_at, r.rating FROM tokens t LEFT JOIN ratings r ON r.user_id = t.user_id "
      "WHERE t.token_hash = ?1");
  q->Bind(1, tokenKey);
  if (!q->Step()) return std::nullopt;
  const std::optional<int64_t> user = TokenStore::UserOf(*q, 0, now);
  if (!user) return std::nullopt;
  return RatingOfToken{*user, q->OptionalInt(2).value_or(StartingThousandths())};
}

int64_t RatingStore::GamesRated(Database& db, int64_t userId) {
  auto q = db.Prepare("SELECT games FROM ratings WHERE user_id = ?1");
  q->Bind(1, userId);
  return q->Step() ? q->Int(0) : 0;
}

void RatingStore::Put(Database& db, int64_t userId, const Rating& r, int64_t now) {
  auto q = db.Prepare(
      "INSERT INTO ratings(user_id, rating, deviation, volatility, games, updated_at) VALUES(?1, ?2, ?3, ?4, 1, ?5) "
      "ON CONFLICT(user_id) DO UPDATE SET rating = ?2, deviation = ?3, volatility = ?4, games = ratings.games + 1, "
      "updated_at = ?5");
  q->Bind(1, userId)
      .Bind(2, static_cast<int64_t>(r.rating * 1000.0 + 0.5))
      .Bind(3, static_cast<int64_t>(r.deviation * 1000.0 + 0.5))
      .Bind(4, static_cast<int64_t>(r.volatility * 1e6 + 0.5))
      .Bind(5, now)
      .Write();
}

void RatingStore::RecordDuel(Database& db, int64_t userId, std::optional<int64_t> rivalId, double score,
                             int64_t now) {
  const Glicko2 system;
  if (db.Shared()) {
    // Each rating is read, moved and written back; a settlement of another match of the same
    // player waits here (users rows always exist, ratings rows not before a first duel). Not
    // FOR UPDATE, which would also hold up rows that merely refer to the player.
    auto lock = db.Prepare("SELECT id FROM users WHERE id IN (?1, ?2) ORDER BY id FOR NO KEY UPDATE");
    lock->Bind(1, userId).Bind(2, rivalId.value_or(userId)).Write();
  }
  const Rating mine = Get(db, userId);
  const Rating rival = rivalId ? Get(db, *rivalId) : mine;
  Put(db, userId, system.Update(mine, {{rival, score}}), now);
  if (rivalId) Put(db, *rivalId, system.Update(rival, {{mine, 1.0 - score}}), now);
}

}  // namespace bd::server
