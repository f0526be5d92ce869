/*
 * Keeps log-in tokens in the tokens table under their SHA-256. Issue hands the plain token out
 * once; afterwards each call hashes the token it is given to find the row. A token is live while
 * expires_at is later than now, and Lookup, UserOf and PruneExpired agree on that limit.
 */
#include "accounts/TokenStore.h"

#include "util/Crypto.h"

namespace bd::server {

std::string TokenStore::Issue(Database& db, int64_t userId, int64_t expiresAt) {
  std::string token = Crypto::RandomHex(32);
  Store(db, userId, token, expiresAt);
  return token;
}

void TokenStore::Store(Database& db, int64_t userId, const std::string& token, int64_t expiresAt) {
  // A token stored twice keeps one row, and the later user and expiry win.
  auto q = db.Prepare(
      "INSERT INTO tokens(token_hash, user_id, expires_at) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(token_hash) DO UPDATE SET user_id = excluded.user_id, expires_at = excluded.expires_at");
  q->Bind(1, Crypto::Sha256Hex(token)).Bind(2, userId).Bind(3, expiresAt).Run();
}

std::optional<int64_t> TokenStore::Lookup(Database& db, const std::string& token, int64_t now) {
  if (token.empty()) return std::nullopt;
  auto q = db.Prepare("SELECT user_id, expires_at FROM tokens WHERE token_hash = ?1");
  q->Bind(1, Key(token));
  if (!q->Step()) return std::nullopt;
  return UserOf(*q, 0, now);
}

std::string TokenStore::Key(const std::string& token) { return Crypto::Sha256Hex(token); }

std::optional<int64_t> TokenStore::UserOf(const Statement& row, int first, int64_t now) {
  // The user id is NULL when an outer join found no token row. Expiry is exclusive: with
  // expires_at = 100 the token works at 99 and is dead at 100.
  if (row.IsNull(first) || row.Int(first + 1) <= now) return std::nullopt;
  return row.Int(first);
}

void TokenStore::Extend(Database& db, const std::string& token, int64_t expiresAt) {
  // MAX keeps a shorter lifetime from cutting a token short: 500 extended to 400 stays 500. An
  // unknown token changes no row.
  auto q = db.Prepare("UPDATE tokens SET expires_at = MAX(expires_at, ?2) WHERE token_hash = ?1");
  q->Bind(1, Crypto::Sha256Hex(token)).Bind(2, expiresAt).Run();
}

void TokenStore::Revoke(Database& db, const std::string& token) {
  auto q = db.Prepare("DELETE FROM tokens WHERE token_hash = ?1");
  q->Bind(1, Crypto::Sha256Hex(token)).Run();
}

void TokenStore::PruneExpired(Database& db, int64_t now) {
  auto q = db.Prepare("DELETE FROM tokens WHERE expires_at <= ?1");
  q->Bind(1, now).Run();
}

}  // namespace bd::server
