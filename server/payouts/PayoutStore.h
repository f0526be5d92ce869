#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/Database.h"

namespace bd::server {

// One cash-out: the amount left the player's balance when it was asked for and is held here
// until the operator pays it (state "paid") or refuses it ("refused", the amount goes back).
struct PayoutRow {
  int64_t id = 0;
  int64_t userId = 0;
  int64_t requestId = 0;
  int64_t amountCents = 0;
  int64_t feeCents = 0;
  std::string wallet;
  std::string state;
  std::string reason;
  std::string payoutRef;
  int64_t createdAt = 0;
  std::optional<int64_t> decidedAt;
};

// The payouts and payout wallets tables. Every call runs inside the caller's transaction.
class PayoutStore {
 public:
  static constexpr const char* kPending = "pending";
  static constexpr const char* kPaid = "paid";
  static constexpr const char* kRefused = "refused";

  static std::optional<std::string> WalletOf(Database& db, int64_t userId);
  // False when another address is registered already (the same one again is fine).
  static bool RegisterWallet(Database& db, int64_t userId, const std::string& email, int64_t now);

  enum class RequestResult { kCreated, kRepeated, kReused, kNoFunds };
  // Takes the amount from the money balance into a new pending payout, or finds the payout this
  // request id made before (kRepeated; kReused when it was for something else). kNoFunds leaves
  // a row the caller's transaction must undo.
  static RequestResult Request(Database& db, int64_t userId, int64_t requestId, int64_t amountCents, int64_t feeCents,
                               const std::string& wallet, int64_t now, PayoutRow* out);

  static std::optional<PayoutRow> Load(Database& db, int64_t id);
  // Newest first.
  static std::vector<PayoutRow> ForUser(Database& db, int64_t userId, int limit);
  static std::vector<PayoutRow> ByState(Database& db, const std::string& state, int limit);

  enum class Decision { kDone, kAlreadyDone, kAlreadyDecided, kUnknown };
  // Pending to paid; a second approval changes nothing (kAlreadyDone).
  static Decision Approve(Database& db, int64_t id, const std::string& payoutRef, int64_t now);
  // Pending to refused, the amount credited back once.
  static Decision Refuse(Database& db, int64_t id, const std::string& reason, int64_t now);

  // The record the client's cash history shows: dollars for display, cents exactly.
  static nlohmann::ordered_json ToJson(const PayoutRow& row);
  static std::string Ref(int64_t id) { return "payout:" + std::to_string(id); }
};

}  // namespace bd::server
