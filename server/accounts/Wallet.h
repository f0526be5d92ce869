#pragma once
#include <cstdint>
#include <optional>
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
  // A debit's guarded UPDATE alone, for a job that must take the fee before it knows its ledger
  // row's reference: the caller writes that row (Record) later in the same job. The balance it
  // leaves; none (and no change) when the balance does not cover it. It locks the player's row
  // to the commit, as any update does.
  static std::optional<Balance> Take(Database& db, int64_t userId, int64_t chips, int64_t cents);
  // The balance it leaves; none when it moves nothing (and then writes nothing).
  static std::optional<Balance> Credit(Database& db, int64_t userId, int64_t chips, int64_t cents,
                                       const std::string& kind, const std::string& ref, int64_t now);
  // The ledger row of a change of `chips` and `cents` (negative: taken).
  static void Record(Database& db, int64_t userId, int64_t chips, int64_t cents, const std::string& kind,
                     const std::string& ref, int64_t now);
  // A ledger row that moves nothing (an event on money already moved, such as a payout sent).
  static void Note(Database& db, int64_t userId, const std::string& kind, const std::string& ref, int64_t now);
  // `BalanceData` as the client decodes it: money in dollars, gold as an integer.
  // What entries of `kind` with `ref` took from the user, as positive amounts.
  static Balance Debited(Database& db, int64_t userId, const std::string& kind, const std::string& ref);
  static nlohmann::ordered_json ToJson(const Balance& balance);
};

}  // namespace bd::server
