// Cash-out through the game server: the payout wallet, the cash apply commit under retries and in
// parallel, the cash history, and the operator's decisions (refund once, pay once).
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "db/Database.h"
#include "payouts/PayoutStore.h"

namespace bd::server::test {
namespace {

using Json = nlohmann::json;

class Payouts : public ServerFixture {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    o["grants"] = {{"new_guest_money_cents", 1000}};
    o["payouts"] = {{"fee_cents", 100}};
    return o;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
  }
  // A guest with $10, bound to `email` when given, with that address as payout wallet.
  ApiTestClient Player(const std::string& udid, const std::string& email, bool wallet = true) {
    ApiTestClient c = Client(udid);
    c.LoginAsGuest();
    if (!email.empty()) {
      EXPECT_EQ(c.Call("POST", "user/bind_email", {{"email", email}, {"password", Md5Hex("pw")}}).Code(), 0);
      if (wallet) {
        EXPECT_EQ(c.Call("POST", "hyper/register", {{"email", email}}).Code(), 0);
      }
    }
    return c;
  }
  static RawReply CashOut(ApiTestClient& c, int id, int cents, const std::string& address = "") {
    return c.Call("POST", "cash/apply/commit",
                  {{"cash_id", std::to_string(id)}, {"phone", ""}, {"code", ""}, {"address", address},
                   {"amount_cents", std::to_string(cents)}});
  }
  static double Money(ApiTestClient& c) { return c.Balance()["money"].get<double>(); }
  // Reads the server's own file: balances against the ledger, and the payouts.
  template <class F>
  void WithDb(F f) {
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    f(db);
  }
  void ExpectLedgerMatches() {
    WithDb([](Database& db) {
      auto q = db.Prepare(
          "SELECT COUNT(*) FROM users u WHERE u.money_cents <> (SELECT COALESCE(SUM(cents_delta), 0) FROM ledger l "
          "WHERE l.user_id = u.id)");
      ASSERT_TRUE(q->Step());
      EXPECT_EQ(q->Int(0), 0) << "every balance equals its ledger";
    });
  }
  int64_t Count(const char* sql) {
    int64_t n = -1;
    WithDb([&](Database& db) {
      auto q = db.Prepare(sql);
      if (q->Step()) n = q->Int(0);
    });
    return n;
  }
};

TEST_F(Payouts, CashOutHoldsTheAmountAndTheHistoryShowsIt) {
  ApiTestClient c = Player("dev-1", "ann@example.com");
  RawReply r = CashOut(c, 77, 500, "Ann@Example.com");
  ASSERT_EQ(r.Code(), 0) << r.body;
  EXPECT_EQ(r.Data()["cash"]["state"], "pending");
  EXPECT_EQ(r.Data()["cash"]["amount_cents"], 500);
  EXPECT_EQ(r.Data()["cash"]["fee_cents"], 100);
  EXPECT_DOUBLE_EQ(r.Data()["cash"]["payout"].get<double>(), 4.0);
  EXPECT_DOUBLE_EQ(r.Data()["balance"]["money"].get<double>(), 5.0);
  EXPECT_DOUBLE_EQ(Money(c), 5.0);

  RawReply h = c.Call("GET", "cash/history");
  ASSERT_EQ(h.Code(), 0) << h.body;
  EXPECT_EQ(h.Data()["wallet"], "ann@example.com");
  ASSERT_EQ(h.Data()["list"].size(), 1u);
  EXPECT_EQ(h.Data()["list"][0]["state"], "pending");
  EXPECT_EQ(h.Data()["list"][0]["cash_id"], 77);
  ExpectLedgerMatches();
}

TEST_F(Payouts, RefusedRequestsChangeNothing) {
  ApiTestClient guest = Player("dev-guest", "");
  struct Case {
    const char* what;
    ApiTestClient* client;
    int cents;
    std::string address;
    int code;
  };
  ApiTestClient noWallet = Player("dev-nowallet", "bob@example.com", false);
  ApiTestClient ann = Player("dev-ann", "ann@example.com");
  const Case cases[] = {
      {"a guest must bind an e-mail first", &guest, 500, "", 3101},
      {"no payout wallet registered", &noWallet, 500, "", 3102},
      {"more than the balance", &ann, 1001, "", 2002},
      {"not above the fee", &ann, 100, "", 3002},
      {"another address than the wallet", &ann, 500, "eve@example.com", 3103},
  };
  int id = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(CashOut(*c.client, id++, c.cents, c.address).Code(), c.code) << c.what;
    EXPECT_DOUBLE_EQ(Money(*c.client), 10.0) << c.what;
  }
  EXPECT_EQ(guest.Call("POST", "hyper/register", {{"email", "g@example.com"}}).Code(), 3101) << "guests have no wallet";
  // The wallet is registered once: the same address again is fine, another is refused.
  EXPECT_EQ(ann.Call("POST", "hyper/register", {{"email", "ANN@example.com"}}).Code(), 0);
  EXPECT_EQ(ann.Call("POST", "hyper/register", {{"email", "eve@example.com"}}).Code(), 3103);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payouts"), 0);
  ExpectLedgerMatches();
}

TEST_F(Payouts, RetriesAndRepeatsMakeOnePayout) {
  ApiTestClient c = Player("dev-1", "ann@example.com");
  FixClock(Now());
  // The client's retry of a lost reply: the same request byte for byte gets the first reply.
  RawReply first = CashOut(c, 5, 300);
  RawReply retry = CashOut(c, 5, 300);
  ASSERT_EQ(first.Code(), 0) << first.body;
  EXPECT_EQ(retry.body, first.body);
  // Asked again later with the same request id (a new signature): still the one payout.
  Advance(30);
  RawReply again = CashOut(c, 5, 300);
  ASSERT_EQ(again.Code(), 0) << again.body;
  EXPECT_EQ(again.Data()["cash"]["id"], first.Data()["cash"]["id"]);
  // The same id for another amount is a mistake, not a second payout.
  EXPECT_EQ(CashOut(c, 5, 400).Code(), 3104);
  EXPECT_DOUBLE_EQ(Money(c), 7.0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payouts"), 1);
  ExpectLedgerMatches();
}

TEST_F(Payouts, ParallelRequestsNeverOverdraw) {
  ApiTestClient c = Player("dev-1", "ann@example.com");
  // Eight different requests of $3 against $10 at once, and eight copies of one request.
  std::vector<std::thread> threads;
  std::vector<int> codes(16, -1);
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient mine = c;
      mine.timestampShift = i;  // distinct signatures: none is a stored-reply repeat
      codes[i] = CashOut(mine, i < 8 ? 100 + i : 999, 300).Code();
    });
  }
  for (auto& t : threads) t.join();
  int paid = 0, refused = 0;
  for (int code : codes) {
    if (code == 0) ++paid;
    else if (code == 2002) ++refused;
    else ADD_FAILURE() << "unexpected code " << code;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payouts"), 3) << "$10 covers three payouts of $3";
  // Request 999 made one payout that all its copies found, or it came too late for all of them.
  const int64_t copies = Count("SELECT COUNT(*) FROM payouts WHERE request_id = 999");
  EXPECT_LE(copies, 1);
  EXPECT_EQ(paid, copies == 1 ? 2 + 8 : 3);
  EXPECT_EQ(paid + refused, 16);
  EXPECT_NEAR(Money(c), 1.0, 1e-9);
  ExpectLedgerMatches();
}

TEST_F(Payouts, RefuseRefundsOnceAndApproveTwicePaysOnce) {
  ApiTestClient c = Player("dev-1", "ann@example.com");
  const int64_t a = CashOut(c, 1, 300).Data()["cash"]["id"].get<int64_t>();
  const int64_t b = CashOut(c, 2, 400).Data()["cash"]["id"].get<int64_t>();
  ASSERT_DOUBLE_EQ(Money(c), 3.0);
  WithDb([&](Database& db) {
    db.Begin();
    EXPECT_EQ(PayoutStore::Refuse(db, a, "name does not match", 100), PayoutStore::Decision::kDone);
    EXPECT_EQ(PayoutStore::Refuse(db, a, "again", 101), PayoutStore::Decision::kAlreadyDone);
    EXPECT_EQ(PayoutStore::Approve(db, a, "ref", 102), PayoutStore::Decision::kAlreadyDecided);
    EXPECT_EQ(PayoutStore::Approve(db, b, "ref-1", 103), PayoutStore::Decision::kDone);
    EXPECT_EQ(PayoutStore::Approve(db, b, "ref-2", 104), PayoutStore::Decision::kAlreadyDone);
    EXPECT_EQ(PayoutStore::Refuse(db, b, "late", 105), PayoutStore::Decision::kAlreadyDecided);
    EXPECT_EQ(PayoutStore::Approve(db, 9999, "ref", 106), PayoutStore::Decision::kUnknown);
    db.Commit();
  });
  EXPECT_DOUBLE_EQ(Money(c), 6.0) << "the refused $3 came back once; the paid $4 stays out";
  RawReply h = c.Call("GET", "cash/history");
  ASSERT_EQ(h.Data()["list"].size(), 2u);
  EXPECT_EQ(h.Data()["list"][0]["state"], "paid");
  EXPECT_EQ(h.Data()["list"][1]["state"], "refused");
  EXPECT_EQ(h.Data()["list"][1]["reason"], "name does not match");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledger WHERE kind = 'payout_refund'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledger WHERE kind = 'payout_paid'"), 1);
  WithDb([&](Database& db) { EXPECT_EQ(PayoutStore::Load(db, b)->payoutRef, "ref-1"); });
  ExpectLedgerMatches();
}

}  // namespace
}  // namespace bd::server::test
