/*
 * Builds the operator console's pages as HTML strings from database reads, plus the request meter
 * on the health page. A page function runs its SQL, turns rows into table cells and joins cards,
 * forms and tables into one body, which it returns to the caller. Table cells are markup, so text
 * is escaped while the row is built, whereas Card escapes its own label and value. The ledger is
 * compared with the stored balances in three places: for everyone, per search result and entry by
 * entry for one player. The pages share no changing state, and the forms here only point at POST
 * routes.
 */
#include "admin/ConsolePages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "admin/DailyChart.h"
#include "admin/Html.h"
#include "payouts/PayoutStore.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Takes the first column of the first row, or 0 when there is no row. A bind of 0 means "no
// parameter", so a real 0 cannot be passed to ?1 this way. SUM over no rows gives NULL, which is
// why the sums passed in are wrapped in COALESCE.
int64_t One(Database& db, const char* sql, int64_t bind = 0) {
  auto q = db.Prepare(sql);
  if (bind != 0) q->Bind(1, bind);
  return q->Step() ? q->Int(0) : 0;
}

// Callers pass plain text; escaping it beforehand would show the entities on the page. The class
// name goes in as it is, so keep it a literal.
std::string Card(const std::string& label, const std::string& value, const char* cls = "") {
  return "<div class=\"card\"><div class=\"label\">" + Html::Escape(label) + "</div><div class=\"value " + cls + "\">" +
         Html::Escape(value) + "</div></div>";
}

// The result is markup and goes into a table cell as it is; passing it through Html::Escape would
// show the tag instead of a link.
std::string PlayerLink(int64_t id, const std::string& name) {
  return Html::Link("/admin/player?id=" + std::to_string(id), "#" + std::to_string(id) + " " + name);
}

// The same numbers are written into SQL on other pages: status 3 is summed as paid money and
// status 1 is counted as waiting. A change here has to be made there too.
const char* OrderState(int64_t status) {
  switch (status) {
    case 1: return "pending";
    case 2: return "cancelled";
    case 3: return "paid";
    default: return "unknown";
  }
}

// The count of differing players matters beside the totals, because errors can cancel out: one
// balance 5 cents too high and another 5 too low leave equal sums but two mismatched players.
std::string CheckBadge(const ConsolePages::LedgerCheck& c) {
  return c.mismatched == 0 && c.balanceCents == c.ledgerCents && c.balanceChips == c.ledgerChips ? Html::Badge("ok")
                                                                                                   : Html::Badge("mismatch");
}

std::string LedgerSection(const ConsolePages::LedgerCheck& c) {
  return "<h2>Ledger check</h2><p>" + CheckBadge(c) + " The ledger sums to the balances: money " +
         Html::Escape(Html::Money(c.ledgerCents)) + " in the ledger, " + Html::Escape(Html::Money(c.balanceCents)) +
         " in balances; gold " + Html::Escape(Html::Number(c.ledgerChips)) + " in the ledger, " +
         Html::Escape(Html::Number(c.balanceChips)) + " in balances; " + Html::Escape(Html::Number(c.mismatched)) +
         " of " + Html::Escape(Html::Number(c.players)) + " players differ.</p>";
}

}  // namespace

// The ledger is summed per user before the join, so a player meets at most one row and the balance
// is not counted once per ledger entry. The LEFT JOIN keeps players without entries, whose ledger
// counts as 0. A player who differs in both money and gold counts once.
ConsolePages::LedgerCheck ConsolePages::CheckLedger(Database& db) {
  LedgerCheck c;
  auto q = db.Prepare(
      "SELECT COUNT(*), "
      "COALESCE(SUM(CASE WHEN u.money_cents <> COALESCE(l.cents, 0) OR u.chips <> COALESCE(l.chips, 0) THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(u.money_cents), 0), COALESCE(SUM(l.cents), 0), COALESCE(SUM(u.chips), 0), COALESCE(SUM(l.chips), 0) "
      "FROM users u LEFT JOIN (SELECT user_id, SUM(cents_delta) AS cents, SUM(chips_delta) AS chips FROM ledger "
      "GROUP BY user_id) l ON l.user_id = u.id");
  // An aggregate without GROUP BY gives one row even when the table is empty, so the zeros for an
  // empty table come from COALESCE. The reads below follow the order of the SELECT list.
  if (q->Step()) {
    c.players = q->Int(0);
    c.mismatched = q->Int(1);
    c.balanceCents = q->Int(2);
    c.ledgerCents = q->Int(3);
    c.balanceChips = q->Int(4);
    c.ledgerChips = q->Int(5);
  }
  return c;
}

std::string ConsolePages::Overview(Database& db) const {
  const int64_t now = clock_();
  // Cuts the time, in seconds, back to midnight UTC: 200000 % 86400 is 27200, so 200000 becomes
  // 172800, the start of the third day.
  const int64_t today = now - now % 86400;
  std::string body = "<div class=\"cards\">";
  body += Card("Players", Html::Number(One(db, "SELECT COUNT(*) FROM users")));
  body += Card("Bound to an e-mail", Html::Number(One(db, "SELECT COUNT(*) FROM users WHERE email IS NOT NULL")));
  body += Card("Matches today", Html::Number(One(db, "SELECT COUNT(*) FROM matches WHERE created_at >= ?1", today)));
  body += Card("Money in", Html::Money(One(db, "SELECT COALESCE(SUM(amount_cents), 0) FROM orders WHERE status = 3")),
               "money");
  // Counts what players were paid, without the fee: a payout of 1000 cents with a fee of 50 adds
  // 950. The pending card below sums the whole amount, fee included.
  body += Card("Money out",
               Html::Money(One(db, "SELECT COALESCE(SUM(amount_cents - fee_cents), 0) FROM payouts WHERE state = 'paid'")),
               "money");
  body += Card("Payouts pending",
               Html::Money(One(db, "SELECT COALESCE(SUM(amount_cents), 0) FROM payouts WHERE state = 'pending'")),
               "money");
  // Entry fees of games whose outcome has not been paid out or forfeited yet.
  body += Card("Stakes held",
               Html::Money(One(db,
                               "SELECT COALESCE(SUM(-l.cents_delta), 0) FROM ledger l JOIN games g ON l.ref = "
                               "'game:' || g.id WHERE l.kind = 'match_fee' AND g.status < 6")),
               "money");
  // Same join as for money. The ledger names a game by text, so game 17 is found by the reference
  // "game:17". The delta is negated because a fee is taken from the player as a negative entry.
  body += Card("Gold stakes held",
               Html::Number(One(db,
                                "SELECT COALESCE(SUM(-l.chips_delta), 0) FROM ledger l JOIN games g ON l.ref = "
                                "'game:' || g.id WHERE l.kind = 'match_fee' AND g.status < 6")),
               "gold");
  body += Card("Money in balances", Html::Money(One(db, "SELECT COALESCE(SUM(money_cents), 0) FROM users")), "money");
  body += "</div>";

  // The last 14 days, today included.
  constexpr int kDays = 14;
  // Thirteen days back plus today makes fourteen, and the start falls on a midnight, which the
  // index computed in fill relies on.
  const int64_t first = today - (kDays - 1) * 86400;
  std::vector<DailyChart::Day> days(kDays);
  for (int i = 0; i < kDays; ++i) days[i].start = first + i * 86400;
  // Runs one query for one field of the days. The query must take the first day as ?1 and return a
  // day's start and its value, in that order. Days without a row keep their initial value, so the
  // chart still gets fourteen entries.
  auto fill = [&](const char* sql, int64_t DailyChart::Day::*field) {
    auto q = db.Prepare(sql);
    q->Bind(1, first);
    while (q->Step()) {
      // The distance from the first midnight in whole days: a row dated 172800 seconds after it
      // goes to index 2.
      const int64_t index = (q->Int(0) - first) / 86400;
      // The queries have a lower bound but no upper one, so a row dated after today would
      // otherwise be written past the end of the vector.
      if (index >= 0 && index < kDays) days[index].*field = q->Int(1);
    }
  };
  fill("SELECT created_at - created_at % 86400 AS d, COUNT(*) FROM matches WHERE created_at >= ?1 GROUP BY d",
       &DailyChart::Day::matches);
  // A paid order counts on the day it was last updated, not on the day it was created, so an order
  // opened before midnight and paid after it belongs to the later day.
  fill("SELECT updated_at - updated_at % 86400 AS d, SUM(amount_cents) FROM orders WHERE status = 3 AND updated_at >= ?1 "
       "GROUP BY d",
       &DailyChart::Day::inCents);
  // Counted on the day of the decision and without the fee, so the line measures the same thing as
  // the "Money out" card.
  fill("SELECT decided_at - decided_at % 86400 AS d, SUM(amount_cents - fee_cents) FROM payouts WHERE state = 'paid' "
       "AND decided_at >= ?1 GROUP BY d",
       &DailyChart::Day::outCents);
  body += "<h2>Matches and money per day (UTC)</h2>" + DailyChart::Svg(days);
  body += LedgerSection(CheckLedger(db));
  return body;
}

std::string ConsolePages::Players(Database& db, const std::string& query) const {
  std::string body =
      "<form method=\"get\" action=\"/admin/players\" class=\"inline\"><input name=\"q\" placeholder=\"id, name or "
      "e-mail\" value=\"" + Html::Escape(query) + "\" autofocus><button type=\"submit\">Search</button></form>";
  // A LIKE pattern of the typed text, its own wildcards taken literally.
  std::string pattern = "%";
  // Puts a backslash before the two wildcards and before the backslash itself, matching the ESCAPE
  // clause below. A search for 50%_a becomes %50\%\_a%, which finds that text anywhere in a name
  // or e-mail.
  for (char c : query) {
    if (c == '%' || c == '_' || c == '\\') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern += "%";
  const std::optional<int64_t> id = TextCheck::ParseInt(query);
  // One query serves both uses: an empty search makes the first condition true for everyone and
  // lists the newest players. Otherwise the conditions add up, so 12 finds player 12 and also
  // anyone with 12 in the name or e-mail. The two subqueries give 0 for a player without ledger
  // entries.
  auto q = db.Prepare(
      "SELECT u.id, u.name, COALESCE(u.email, ''), u.chips, u.money_cents, u.created_at, "
      "COALESCE((SELECT SUM(cents_delta) FROM ledger WHERE user_id = u.id), 0), "
      "COALESCE((SELECT SUM(chips_delta) FROM ledger WHERE user_id = u.id), 0) FROM users u "
      "WHERE ?1 = '' OR u.id = ?2 OR u.name LIKE ?3 ESCAPE '\\' OR u.email LIKE ?3 ESCAPE '\\' "
      "ORDER BY u.id DESC LIMIT 100");
  // Text that is not a number is bound as id -1, so for such a search only the name and e-mail
  // conditions can be expected to match.
  q->Bind(1, query).Bind(2, id.value_or(-1)).Bind(3, pattern);
  Rows rows;
  while (q->Step()) {
    // Stored money against summed money, and stored gold against summed gold: the rule of
    // CheckLedger, applied to one player.
    const bool ok = q->Int(4) == q->Int(6) && q->Int(3) == q->Int(7);
    rows.push_back({PlayerLink(q->Int(0), q->Text(1)), Html::Escape(q->Text(2)), Html::Escape(Html::Number(q->Int(3))),
                    Html::Escape(Html::Money(q->Int(4))), Html::Badge(ok ? "ok" : "mismatch"),
                    Html::Escape(Html::Time(q->Int(5)))});
  }
  return body + "<h2>" + (query.empty() ? std::string("Newest players") : "Players matching \"" + Html::Escape(query) + "\"") +
         "</h2>" + Html::Table({"Player", "E-mail", "Gold", "Money", "Ledger", "Joined"}, rows, "No player matches.");
}

std::string ConsolePages::Player(Database& db, int64_t id, const std::string& csrf) const {
  auto u = db.Prepare("SELECT name, COALESCE(email, ''), chips, money_cents, created_at FROM users WHERE id = ?1");
  u->Bind(1, id);
  if (!u->Step()) return {};
  const std::string name = u->Text(0);
  const int64_t chips = u->Int(2), cents = u->Int(3);
  std::string body = "<div class=\"cards\">" + Card("Player", "#" + std::to_string(id) + " " + name) +
                     Card("E-mail", u->Text(1).empty() ? std::string("guest (not bound)") : u->Text(1)) +
                     Card("Gold", Html::Number(chips), "gold") + Card("Money", Html::Money(cents), "money") +
                     Card("Payout wallet", PayoutStore::WalletOf(db, id).value_or("none")) +
                     Card("Joined", Html::Time(u->Int(4))) + "</div>";
  // The form is offered only when there is a wallet to clear. It carries the session's CSRF token,
  // which the POST has to match.
  if (PayoutStore::WalletOf(db, id)) {
    // The player cannot change a registered wallet; the operator can clear it for a new one.
    body += "<form method=\"post\" action=\"/admin/players/clear-wallet\" class=\"inline\">" + Html::CsrfField(csrf) +
            "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(id) +
            "\"><button type=\"submit\" class=\"refuse\">Clear payout wallet</button></form>";
  }

  // Payout states by ledger reference, so the ledger shows where each payout stands.
  std::map<std::string, std::string> payoutState;
  // Ledger entries are looked up by the same text that Ref builds from a payout id. Entries with
  // some other reference find nothing here and are shown without a badge.
  for (const PayoutRow& p : PayoutStore::ForUser(db, id, 1000)) payoutState[PayoutStore::Ref(p.id)] = p.state;

  // No LIMIT here: the running sums have to start at the player's first entry, or neither the
  // "Money after" column nor the check below would hold. Ordering by id gives the order of the
  // additions.
  auto l = db.Prepare(
      "SELECT id, created_at, kind, chips_delta, cents_delta, ref FROM ledger WHERE user_id = ?1 ORDER BY id");
  l->Bind(1, id);
  Rows rows;
  // Both sums grow row by row: entries of +500 and -200 cents show 500 and then 300 after them.
  // What is left after the loop is the full ledger sum, which is then compared with the stored
  // balance.
  int64_t runCents = 0, runChips = 0;
  while (l->Step()) {
    runChips += l->Int(3);
    runCents += l->Int(4);
    const std::string ref = l->Text(5);
    auto state = payoutState.find(ref);
    rows.push_back({Html::Escape(std::to_string(l->Int(0))), Html::Escape(Html::Time(l->Int(1))),
                    Html::Escape(l->Text(2)), Html::Escape(Html::Number(l->Int(3))), Html::Escape(Html::Money(l->Int(4))),
                    Html::Escape(ref) + (state != payoutState.end() ? " " + Html::Badge(state->second) : std::string()),
                    Html::Escape(Html::Money(runCents))});
  }
  const bool ok = runCents == cents && runChips == chips;
  body += "<h2>Ledger check</h2><p>" + Html::Badge(ok ? "ok" : "mismatch") + " Ledger sums: money " +
          Html::Escape(Html::Money(runCents)) + " (balance " + Html::Escape(Html::Money(cents)) + "), gold " +
          Html::Escape(Html::Number(runChips)) + " (balance " + Html::Escape(Html::Number(chips)) + ").</p>";
  // Newest first on the page; the running sum was taken oldest first.
  std::reverse(rows.begin(), rows.end());
  body += "<h2>Ledger</h2>" + Html::Table({"#", "When", "Kind", "Gold", "Money", "Reference", "Money after"}, rows);

  Rows payouts;
  for (const PayoutRow& p : PayoutStore::ForUser(db, id, 100)) {
    payouts.push_back({Html::Escape(std::to_string(p.id)), Html::Escape(Html::Time(p.createdAt)),
                       Html::Escape(Html::Money(p.amountCents)), Html::Escape(Html::Money(p.amountCents - p.feeCents)),
                       Html::Escape(p.wallet), Html::Badge(p.state), Html::Escape(p.reason)});
  }
  body += "<h2>Payouts</h2>" + Html::Table({"#", "Asked", "Amount", "Pays", "Wallet", "State", "Reason"}, payouts);
  return body;
}

// The rival is the other game of the same match. When there is none, the house name and score
// stored with the match take its place, and a missing rival score also falls back to the house
// score. Flagged games sort first, so with the limit of 200 they can push newer unflagged games
// off the page.
std::string ConsolePages::Matches(Database& db) const {
  // The reported score is what the client said; the replayed one is the server's re-play of its
  // input log, the only one that counts. A difference marks the game.
  auto q = db.Prepare(
      "SELECT g.id, g.match_id, g.room_id, g.user_id, u.name, g.reported_score, g.status, g.win, g.forfeit, "
      "g.created_at, "
      "COALESCE((SELECT u2.name FROM games g2 JOIN users u2 ON u2.id = g2.user_id WHERE g2.match_id = g.match_id AND "
      "g2.id <> g.id), m.house_name, ''), "
      "COALESCE((SELECT g2.score FROM games g2 WHERE g2.match_id = g.match_id AND g2.id <> g.id), m.house_score), "
      "g.score, g.score_mismatch, g.verified FROM games g JOIN matches m ON m.id = g.match_id "
      "JOIN users u ON u.id = g.user_id ORDER BY g.score_mismatch DESC, g.id DESC LIMIT 200");
  Rows rows;
  // A missing score shows as a dash, so it can be told apart from a real score of 0.
  auto score = [](Statement& s, int column) {
    return s.IsNull(column) ? std::string("-") : Html::Escape(Html::Number(s.Int(column)));
  };
  while (q->Step()) {
    const int64_t status = q->Int(6);
    std::string state = status >= 5 ? "settled" : "live";
    // Forfeit is tested before the win flag, since a forfeited game would otherwise read as
    // plainly won or lost. A live game gets no outcome.
    std::string outcome = status >= 5 ? (q->Int(8) ? "forfeit" : (q->Int(7) == 1 ? "won" : "lost")) : "";
    std::string replayed = score(*q, 12);
    // Only a game that has a reported score, no replayed one and is not yet verified is waiting
    // for its replay. Without a reported score the dash stays.
    if (q->IsNull(12) && !q->IsNull(5) && q->Int(14) == 0) replayed = "pending";
    // Relies on the stored mismatch flag; the two scores are not compared again here.
    if (q->Int(13)) replayed += " " + Html::Badge("flagged");
    rows.push_back({Html::Escape(std::to_string(q->Int(1))), Html::Escape(std::to_string(q->Int(0))),
                    Html::Escape(std::to_string(q->Int(2))), PlayerLink(q->Int(3), q->Text(4)), score(*q, 5),
                    replayed, Html::Escape(q->Text(10)), score(*q, 11), Html::Badge(state) + " " + Html::Escape(outcome),
                    Html::Escape(Html::Time(q->Int(9)))});
  }
  return "<p>Flagged games (the reported score differs from the replay) first.</p>" +
         Html::Table({"Match", "Game", "Room", "Player", "Reported score", "Replayed score", "Rival", "Rival score",
                      "State", "Started"},
                     rows, "No match has been played yet.");
}

// The table stops at 200 orders while the cards above it cover the whole orders table, so the rows
// need not add up to the card. The id breaks ties between orders created in the same second.
std::string ConsolePages::Deposits(Database& db) const {
  auto q = db.Prepare(
      "SELECT o.id, o.user_id, u.name, o.kind, o.amount_cents, o.status, o.created_at, o.updated_at FROM orders o "
      "JOIN users u ON u.id = o.user_id ORDER BY o.created_at DESC, o.id LIMIT 200");
  Rows rows;
  while (q->Step()) {
    rows.push_back({Html::Escape(q->Text(0)), PlayerLink(q->Int(1), q->Text(2)), Html::Escape(q->Text(3)),
                    Html::Escape(Html::Money(q->Int(4))), Html::Badge(OrderState(q->Int(5))),
                    Html::Escape(Html::Time(q->Int(6))), Html::Escape(Html::Time(q->Int(7)))});
  }
  return "<div class=\"cards\">" +
         Card("Paid deposits", Html::Money(One(db, "SELECT COALESCE(SUM(amount_cents), 0) FROM orders WHERE status = 3")),
              "money") +
         Card("Waiting orders", Html::Number(One(db, "SELECT COUNT(*) FROM orders WHERE status = 1"))) + "</div>" +
         Html::Table({"Order", "Player", "Kind", "Amount", "State", "Created", "Updated"}, rows, "No deposit yet.");
}

std::string ConsolePages::Payouts(Database& db, const std::string& csrf) const {
  // Runs one small query per listed payout. An unknown user gives an empty name, and the link then
  // shows the id alone.
  auto name = [&](int64_t userId) {
    auto q = db.Prepare("SELECT name FROM users WHERE id = ?1");
    q->Bind(1, userId);
    return q->Step() ? q->Text(0) : std::string();
  };
  Rows pending;
  for (const PayoutRow& p : PayoutStore::ByState(db, PayoutStore::kPending, 500)) {
    // The id also ends up in the button ids, such as approve-7 and refuse-7, so each button on the
    // page can be addressed on its own.
    const std::string id = std::to_string(p.id);
    // Two separate forms per row, each with its own token and id, because a browser sends only the
    // fields of the form that is submitted. The payment reference is asked for only outside
    // sandbox mode, and the browser then insists on it.
    std::string actions =
        "<form method=\"post\" action=\"/admin/payouts/approve\" class=\"inline\">" + Html::CsrfField(csrf) +
        "<input type=\"hidden\" name=\"id\" value=\"" + id + "\">" +
        (config_.sandboxPayouts ? std::string()
                                : std::string("<input name=\"reference\" placeholder=\"payment reference\" required>")) +
        "<button type=\"submit\" id=\"approve-" + id + "\">Approve</button></form> "
        "<form method=\"post\" action=\"/admin/payouts/refuse\" class=\"inline\">" + Html::CsrfField(csrf) +
        "<input type=\"hidden\" name=\"id\" value=\"" + id + "\"><input name=\"reason\" placeholder=\"reason\" "
        "maxlength=\"200\" required><button type=\"submit\" class=\"refuse\" id=\"refuse-" + id +
        "\">Refuse</button></form>";
    // The actions cell is the markup built above and must not be escaped like its neighbours.
    pending.push_back({Html::Escape(id), PlayerLink(p.userId, name(p.userId)), Html::Escape(Html::Time(p.createdAt)),
                       Html::Escape(Html::Money(p.amountCents)), Html::Escape(Html::Money(p.amountCents - p.feeCents)),
                       Html::Escape(p.wallet), actions});
  }
  Rows decided;
  // Paid payouts come first and refused ones after them, with a limit of 200 for each state. The
  // two groups are not merged by time.
  for (const char* state : {PayoutStore::kPaid, PayoutStore::kRefused}) {
    for (const PayoutRow& p : PayoutStore::ByState(db, state, 200)) {
      // The shared column shows the payment reference for a paid payout and the reason for a
      // refused one. A payout without a decision time is formatted as time 0.
      decided.push_back({Html::Escape(std::to_string(p.id)), PlayerLink(p.userId, name(p.userId)),
                         Html::Escape(Html::Money(p.amountCents)), Html::Escape(Html::Money(p.amountCents - p.feeCents)),
                         Html::Escape(p.wallet), Html::Badge(p.state),
                         Html::Escape(p.state == PayoutStore::kPaid ? p.payoutRef : p.reason),
                         Html::Escape(Html::Time(p.decidedAt.value_or(0)))});
    }
  }
  // Follows the same setting as the reference field in the approve form, so the instruction and
  // the form agree.
  std::string mode = config_.sandboxPayouts
                         ? "<p>Sandbox payouts: approving marks the payout paid to the player's wallet.</p>"
                         : "<p>Pay the player outside this server, then approve with the payment's reference.</p>";
  return mode + "<h2>Waiting for a decision</h2>" +
         Html::Table({"#", "Player", "Asked", "Amount", "Pays", "Wallet", "Decision"}, pending, "No payout is waiting.") +
         "<h2>Decided</h2>" +
         Html::Table({"#", "Player", "Amount", "Paid", "Wallet", "State", "Reference or reason", "Decided"}, decided,
                     "No payout has been decided yet.");
}

std::string ConsolePages::Health(Database& db) const {
  std::error_code ec;
  // The error code overload does not throw. A file that cannot be read, such as a write-ahead log
  // that does not exist at the moment, counts as 0 bytes and the page still renders.
  const auto size = [&](const std::string& path) -> int64_t {
    const auto s = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(s);
  };
  const int64_t file = size(dbPath_), wal = size(dbPath_ + "-wal");
  const int64_t stored = db.StoredBytes();
  std::string body = "<div class=\"cards\">";
  char rps[32];
  // The rate is measured against the steady clock, not the wall clock used for dates, so setting
  // the system time does not distort it. The window of 10 must agree with the card's label.
  std::snprintf(rps, sizeof rps, "%.1f", meter_.PerSecond(steady_(), 10));
  body += Card("Requests per second (last 10 s)", rps);
  body += Card("Requests answered", Html::Number(static_cast<int64_t>(meter_.Total())));
  // Whole KiB, rounded down: 1535 bytes show as 1.
  body += Card("Database size", Html::Number(stored / 1024) + " KiB");
  body += Card("Database file + log", Html::Number((file + wal) / 1024) + " KiB");
  // Games with a reported score that are neither verified nor forfeited, so a forfeit does not
  // count as waiting work.
  body += Card("Replay queue", Html::Number(One(db, "SELECT COUNT(*) FROM games WHERE reported_score IS NOT NULL "
                                                   "AND verified = 0 AND forfeit = 0")));
  // A count of payouts, while the similar card on the overview page shows their sum in money.
  body += Card("Payouts waiting", Html::Number(One(db, "SELECT COUNT(*) FROM payouts WHERE state = 'pending'")));
  body += Card("Open matches", Html::Number(One(db, "SELECT COUNT(*) FROM matches WHERE open = 1")));
  body += Card("Stored replies", Html::Number(One(db, "SELECT COUNT(*) FROM replies")));
  body += "</div>";
  return body;
}

// Shows the latest 300 entries, newest first by id, so entries written within the same second keep
// their order. The stored texts are escaped like any other, since they are shown as plain text.
std::string ConsolePages::Audit(Database& db) const {
  auto q = db.Prepare("SELECT at, peer, action, target, detail FROM operator_audit ORDER BY id DESC LIMIT 300");
  Rows rows;
  while (q->Step()) {
    rows.push_back({Html::Escape(Html::Time(q->Int(0))), Html::Escape(q->Text(1)), Html::Escape(q->Text(2)),
                    Html::Escape(q->Text(3)), Html::Escape(q->Text(4))});
  }
  return Html::Table({"When", "From", "Action", "Target", "Detail"}, rows, "No operator action yet.");
}

}  // namespace bd::server
