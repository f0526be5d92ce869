#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "db/Database.h"

namespace bd::server {

// Login tokens: 256 random bits as 64 hex digits, kept only as their SHA-256 with an expiry.
// Callers hold the database lock.
class TokenStore {
 public:
  static std::string Issue(Database& db, int64_t userId, int64_t expiresAt);
  // Adopts a token chosen elsewhere (an operator's migration or a test fixture).
  static void Store(Database& db, int64_t userId, const std::string& token, int64_t expiresAt);
  static std::optional<int64_t> Lookup(Database& db, const std::string& token, int64_t now);
  // The stored form of a token (tokens.token_hash).
  static std::string Key(const std::string& token);
  // For a read that joins the token's row with others: from tokens' user_id and expires_at,
  // read at columns `first` and `first` + 1 of `row`, the user while the token is live.
  static std::optional<int64_t> UserOf(const Statement& row, int first, int64_t now);
  static void Extend(Database& db, const std::string& token, int64_t expiresAt);
  static void Revoke(Database& db, const std::string& token);
  static void PruneExpired(Database& db, int64_t now);
};

}  // namespace bd::server
