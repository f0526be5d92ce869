/*
 * Moves chips and cents on the users row and writes the matching ledger rows. Debit is Take
 * followed by Record, and Credit does both itself; a caller of Take alone owes the Record. The two
 * writes need one transaction, or a failure between them would leave balance and ledger apart.
 */
#include "accounts/Wallet.h"

#include "db/DatabaseError.h"

namespace bd::server {
void Wallet::Record(Database& db, int64_t userId, int64_t chips, int64_t cents, const std::string& kind,
                    const std::string& ref, int64_t now) {
  auto q = db.Prepare(
      "INSERT INTO ledger(user_id, kind, chips_delta, cents_delta, ref, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  q->Bind(1, userId).Bind(2, kind).Bind(3, chips).Bind(4, cents).Bind(5, ref).Bind(6, now).Write();
}

Balance Wallet::Get(Database& db, int64_t userId) {
  auto q = db.Prepare("SELECT chips, money_cents FROM users WHERE id = ?1");
  q->Bind(1, userId);
  if (!q->Step()) throw DatabaseError("balance of an unknown user");
  return Balance{q->Int(0), q->Int(1)};
}

std::optional<Balance> Wallet::Take(Database& db, int64_t userId, int64_t chips, int64_t cents) {
  // Subtracting a negative amount would add to the balance, so it is refused like an uncovered
  // one.
  if (chips < 0 || cents < 0) return std::nullopt;
  // The balance it leaves comes back with it: no read of the row again.
  auto q = db.Prepare(
      "UPDATE users SET chips = chips - ?2, money_cents = money_cents - ?3 "
      "WHERE id = ?1 AND chips >= ?2 AND money_cents >= ?3 RETURNING chips, money_cents");
  q->Bind(1, userId).Bind(2, chips).Bind(3, cents);
  if (!q->Step()) return std::nullopt;
  // The values belong to the statement's current row, so they are copied before Run is called on
  // it.
  const Balance left{q->Int(0), q->Int(1)};
  q->Run();
  return left;
}

// A debit of 0 and 0 succeeds and still writes a ledger row, unlike a Credit of nothing.
bool Wallet::Debit(Database& db, int64_t userId, int64_t chips, int64_t cents, const std::string& kind,
                   const std::string& ref, int64_t now) {
  if (!Take(db, userId, chips, cents)) return false;
  Record(db, userId, -chips, -cents, kind, ref, now);
  return true;
}

std::optional<Balance> Wallet::Credit(Database& db, int64_t userId, int64_t chips, int64_t cents,
                                      const std::string& kind, const std::string& ref, int64_t now) {
  if (chips < 0 || cents < 0) throw DatabaseError("negative credit");
  if (chips == 0 && cents == 0) return std::nullopt;
  auto q = db.Prepare(
      "UPDATE users SET chips = chips + ?2, money_cents = money_cents + ?3 WHERE id = ?1 RETURNING chips, money_cents");
  q->Bind(1, userId).Bind(2, chips).Bind(3, cents);
  // The update comes before the ledger row, so an unknown user stops here and no row is written
  // for them.
  if (!q->Step()) throw DatabaseError("credit to an unknown user");
  const Balance after{q->Int(0), q->Int(1)};
  q->Run();
  Record(db, userId, chips, cents, kind, ref, now);
  return after;
}

void Wallet::Note(Database& db, int64_t userId, const std::string& kind, const std::string& ref, int64_t now) {
  Record(db, userId, 0, 0, kind, ref, now);
}

Balance Wallet::Debited(Database& db, int64_t userId, const std::string& kind, const std::string& ref) {
  auto q = db.Prepare(
      "SELECT COALESCE(-SUM(chips_delta), 0), COALESCE(-SUM(cents_delta), 0) FROM ledger "
      "WHERE user_id = ?1 AND kind = ?2 AND ref = ?3");
  q->Bind(1, userId).Bind(2, kind).Bind(3, ref);
  // An aggregate without GROUP BY returns one row even when nothing matches; COALESCE then turns
  // its NULL into 0.
  q->Step();
  return Balance{q->Int(0), q->Int(1)};
}

nlohmann::ordered_json Wallet::ToJson(const Balance& balance) {
  nlohmann::ordered_json j;
  // 1234 cents become 12.34. The double is for the reply only; balances are kept as whole cents.
  j["money"] = static_cast<double>(balance.cents) / 100.0;
  j["chips"] = balance.chips;
  return j;
}

}  // namespace bd::server
