#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/Database.h"

namespace bd::server {

struct Balance {
  int64_t chips = 0;
  int64_t cents = 0;
};

// Balances and their ledger. Every change is one guarded UPDATE plus a ledger row, inside the
// caller's transaction, so a debit can never overdraw.
class Wallet {
 public:
  static Balance Get(Database& db, int64_t userId);
  // False (and no change) when the balance does not cover it.
  static bool Debit(Database& db, int64_t userId, int64_t chips, int64_t cents, const std::string& kind,
                    const std::string& ref, int64_t now);
  static void Credit(Database& db, int64_t userId, int64_t chips, int64_t cents, const std::string& kind,
                     const std::string& ref, int64_t now);
  // A ledger row that moves nothing (an event on money already moved, such as a payout sent).
  static void Note(Database& db, int64_t userId, const std::string& kind, const std::string& ref, int64_t now);
  // `BalanceData` as the client decodes it: money in dollars, gold as an integer.
  // What entries of `kind` with `ref` took from the user, as positive amounts.
  static Balance Debited(Database& db, int64_t userId, const std::string& kind, const std::string& ref);
  static nlohmann::ordered_json ToJson(const Balance& balance);
};

}  // namespace bd::server
