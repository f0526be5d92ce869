/*
 * Stores cash-outs and each player's one payout address, and moves the money in step with the
 * rows. Request inserts a pending row and debits the balance; Approve or Refuse later settles that
 * row with an update that matches only pending ones, so a payout is decided once. Ledger entries
 * carry Ref(id), which ties them to their row. Nothing here begins or commits, so row, ledger and
 * message hold together only through the caller's transaction.
 */
#include "payouts/PayoutStore.h"

#include "accounts/Wallet.h"
#include "support/MessageService.h"

namespace bd::server {
namespace {

// Read takes these columns by position, so the order here and its indexes must change together.
// The trailing space lets each query append its WHERE directly.
constexpr const char* kSelect =
    "SELECT id, user_id, request_id, amount_cents, fee_cents, wallet, state, reason, payout_ref, created_at, "
    "decided_at FROM payouts ";

PayoutRow Read(Statement& q) {
  PayoutRow r;
  r.id = q.Int(0);
  r.userId = q.Int(1);
  r.requestId = q.Int(2);
  r.amountCents = q.Int(3);
  r.feeCents = q.Int(4);
  r.wallet = q.Text(5);
  r.state = q.Text(6);
  r.reason = q.Text(7);
  r.payoutRef = q.Text(8);
  r.createdAt = q.Int(9);
  r.decidedAt = q.OptionalInt(10);
  return r;
}

std::optional<PayoutRow> ByRequest(Database& db, int64_t userId, int64_t requestId) {
  static const std::string sql = std::string(kSelect) + "WHERE user_id = ?1 AND request_id = ?2";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, userId).Bind(2, requestId);
  if (!q->Step()) return std::nullopt;
  return Read(*q);
}

// Cents under ten get a leading zero: 1205 gives $12.05 and 1250 gives $12.50. Expects a
// non-negative amount.
std::string Dollars(int64_t cents) {
  return "$" + std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
}

}  // namespace

std::optional<std::string> PayoutStore::WalletOf(Database& db, int64_t userId) {
  auto q = db.Prepare("SELECT email FROM payout_wallets WHERE user_id = ?1");
  q->Bind(1, userId);
  if (!q->Step()) return std::nullopt;
  return q->Text(0);
}

bool PayoutStore::RegisterWallet(Database& db, int64_t userId, const std::string& email, int64_t now) {
  // The comparison is exact, so the same address in another letter case counts as a different one
  // and is turned down.
  if (std::optional<std::string> current = WalletOf(db, userId)) return *current == email;
  auto q = db.Prepare("INSERT INTO payout_wallets(user_id, email, registered_at) VALUES(?1, ?2, ?3)");
  q->Bind(1, userId).Bind(2, email).Bind(3, now).Run();
  return true;
}

PayoutStore::RequestResult PayoutStore::Request(Database& db, int64_t userId, int64_t requestId, int64_t amountCents,
                                                int64_t feeCents, const std::string& wallet, int64_t now,
                                                PayoutRow* out) {
  if (std::optional<PayoutRow> before = ByRequest(db, userId, requestId)) {
    *out = *before;
    // The fee is not compared: the same amount and wallet count as a repeat even if the fee has
    // changed since, and the caller gets the row with the fee first stored.
    const bool same = before->amountCents == amountCents && before->wallet == wallet;
    return same ? RequestResult::kRepeated : RequestResult::kReused;
  }
  int64_t id = 0;
  {
    // The row goes in before the debit because the ledger reference needs its id: row 42 is noted
    // as payout:42.
    auto q = db.Prepare(
        "INSERT INTO payouts(user_id, request_id, amount_cents, fee_cents, wallet, state, created_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5, 'pending', ?6) RETURNING id");
    q->Bind(1, userId).Bind(2, requestId).Bind(3, amountCents).Bind(4, feeCents).Bind(5, wallet).Bind(6, now);
    id = q->RunReturningId();
  }
  // Takes the whole amount, fee included; the fee only lessens what is sent later. Without funds,
  // out is left unwritten.
  if (!Wallet::Debit(db, userId, 0, amountCents, "payout_hold", Ref(id), now)) return RequestResult::kNoFunds;
  *out = *Load(db, id);
  return RequestResult::kCreated;
}

std::optional<PayoutRow> PayoutStore::Load(Database& db, int64_t id) {
  static const std::string sql = std::string(kSelect) + "WHERE id = ?1";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, id);
  if (!q->Step()) return std::nullopt;
  return Read(*q);
}

std::vector<PayoutRow> PayoutStore::ForUser(Database& db, int64_t userId, int limit) {
  static const std::string sql = std::string(kSelect) + "WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, userId).Bind(2, limit);
  std::vector<PayoutRow> rows;
  while (q->Step()) rows.push_back(Read(*q));
  return rows;
}

std::vector<PayoutRow> PayoutStore::ByState(Database& db, const std::string& state, int limit) {
  static const std::string sql = std::string(kSelect) + "WHERE state = ?1 ORDER BY id DESC LIMIT ?2";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, state).Bind(2, limit);
  std::vector<PayoutRow> rows;
  while (q->Step()) rows.push_back(Read(*q));
  return rows;
}

PayoutStore::Decision PayoutStore::Approve(Database& db, int64_t id, const std::string& payoutRef, int64_t now) {
  auto q = db.Prepare(
      "UPDATE payouts SET state = 'paid', payout_ref = ?2, decided_at = ?3 WHERE id = ?1 AND state = 'pending'");
  q->Bind(1, id).Bind(2, payoutRef).Bind(3, now).Run();
  // Read before Load, because on PostgreSQL a select sets the count too, to the rows it returned,
  // and a found row would then pass for a change.
  const bool changed = db.Changes() == 1;
  std::optional<PayoutRow> row = Load(db, id);
  if (!row) return Decision::kUnknown;
  // A second approval ends here as kAlreadyDone and one of a refused payout as kAlreadyDecided,
  // both without a ledger note or message.
  if (!changed) return row->state == kPaid ? Decision::kAlreadyDone : Decision::kAlreadyDecided;
  // The money left the balance when it was asked for; the ledger notes when it left the house.
  Wallet::Note(db, row->userId, "payout_paid", Ref(id), now);
  // The player reads the net sum: 5000 cents with a fee of 150 gives $48.50.
  MessageService::Post(db, row->userId, "Payout sent",
                       Dollars(row->amountCents - row->feeCents) + " was sent to " + row->wallet + ".", now);
  return Decision::kDone;
}

PayoutStore::Decision PayoutStore::Refuse(Database& db, int64_t id, const std::string& reason, int64_t now) {
  auto q = db.Prepare(
      "UPDATE payouts SET state = 'refused', reason = ?2, decided_at = ?3 WHERE id = ?1 AND state = 'pending'");
  q->Bind(1, id).Bind(2, reason).Bind(3, now).Run();
  const bool changed = db.Changes() == 1;
  std::optional<PayoutRow> row = Load(db, id);
  if (!row) return Decision::kUnknown;
  if (!changed) return row->state == kRefused ? Decision::kAlreadyDone : Decision::kAlreadyDecided;
  // Gives back the full amount, matching the hold, so the fee is not kept. Reached only when this
  // call changed the row, so a repeated refusal credits nothing.
  Wallet::Credit(db, row->userId, 0, row->amountCents, "payout_refund", Ref(id), now);
  MessageService::Post(db, row->userId, "Payout refused",
                       Dollars(row->amountCents) + " is back in your wallet. Reason: " + reason, now);
  return Decision::kDone;
}

nlohmann::ordered_json PayoutStore::ToJson(const PayoutRow& row) {
  nlohmann::ordered_json j;
  j["id"] = row.id;
  j["cash_id"] = row.requestId;
  j["amount"] = static_cast<double>(row.amountCents) / 100.0;
  j["fee"] = static_cast<double>(row.feeCents) / 100.0;
  j["payout"] = static_cast<double>(row.amountCents - row.feeCents) / 100.0;
  j["amount_cents"] = row.amountCents;
  j["fee_cents"] = row.feeCents;
  j["state"] = row.state;
  j["reason"] = row.reason;
  j["address"] = row.wallet;
  j["created"] = row.createdAt;
  j["decided"] = row.decidedAt ? nlohmann::ordered_json(*row.decidedAt) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace bd::server
