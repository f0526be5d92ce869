// Deposits through the sandbox checkout page, and the card-charge order states.
#include <algorithm>
#include <regex>
#include <thread>

#include "ServerFixture.h"
#include "support/PlayedGame.h"

namespace bd::server::test {
namespace {

class Payments : public ServerFixture {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    o["payments"] = {{"status_wait_seconds", 1}, {"sandbox_checkout", true}};
    o["house_rules"] = {{"wait_seconds", 0}, {"score_min", 100}, {"score_max", 100}};
    return o;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
    player_ = std::make_unique<ApiTestClient>(Client("dev-pay"));
    ASSERT_TRUE(player_->LoginAsGuest().is_object());
  }
  RawReply Call(const std::string& method, const std::string& path, const Params& p) {
    player_->timestampShift = -(++calls_);
    return player_->Call(method, path, p);
  }
  // Path and query of an absolute address on this server.
  static std::string Local(const std::string& url) {
    const size_t scheme = url.find("://");
    return url.substr(url.find('/', scheme + 3));
  }
  std::string Link(const std::string& page, const std::string& text) {
    std::smatch m;
    const std::regex link("<a[^>]*href=\"([^\"]+)\"[^>]*>" + text + "</a>");
    return std::regex_search(page, m, link) ? m[1].str() : std::string();
  }
  // A new order of `dollars`: its id and the links of its checkout page.
  struct Checkout {
    std::string order, url, pay, cancel;
  };
  Checkout Start(const std::string& dollars) {
    RawReply start = Call("GET", "paypal/start", {{"amount", dollars}});
    EXPECT_EQ(start.Code(), 0) << start.body;
    Checkout c;
    c.order = start.Data()["order_id"];
    c.url = start.Data()["url"];
    const RawReply page = HttpGet(Port(), Local(c.url));
    EXPECT_EQ(page.status, 200);
    c.pay = Unescape(Link(page.body, "Pay"));
    c.cancel = Unescape(Link(page.body, "Cancel"));
    return c;
  }
  static std::string Unescape(std::string href) {
    for (size_t at; (at = href.find("&amp;")) != std::string::npos;) href.replace(at, 5, "&");
    return href;
  }
  int StatusOf(const std::string& order) { return Call("GET", "paypal/status", {{"order_id", order}}).Data()["status"]; }
  double Money() { return player_->Balance()["money"].get<double>(); }
  std::unique_ptr<ApiTestClient> player_;
  int calls_ = 0;
};

TEST_F(Payments, PaidOrderIsCreditedExactlyOnce) {
  RawReply start = Call("GET", "paypal/start", {{"amount", "10"}, {"debug", "0"}, {"account_id", "10"}});
  ASSERT_EQ(start.Code(), 0) << start.body;
  const std::string order = start.Data()["order_id"];
  const std::string url = start.Data()["url"];
  EXPECT_EQ(url.rfind("http://", 0), 0u);

  RawReply page = HttpGet(Port(), Local(url));
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<title>"), std::string::npos);
  EXPECT_NE(page.body.find("This is a test payment."), std::string::npos);
  const std::string pay = Unescape(Link(page.body, "Pay"));
  const std::string cancel = Unescape(Link(page.body, "Cancel"));
  EXPECT_NE(pay.find("paypal/return"), std::string::npos);
  EXPECT_NE(cancel.find("paypal/cancel"), std::string::npos);

  EXPECT_EQ(HttpGet(Port(), pay).status, 200);
  EXPECT_EQ(HttpGet(Port(), pay).status, 200);  // the page reloaded: still one credit
  EXPECT_EQ(HttpGet(Port(), cancel).status, 200);  // too late to cancel a paid order
  for (int i = 0; i < 3; ++i) {
    RawReply status = Call("GET", "paypal/status", {{"order_id", order}});
    ASSERT_EQ(status.Code(), 0) << status.body;
    EXPECT_EQ(status.Data()["status"], 3);
    EXPECT_DOUBLE_EQ(status.Data()["balance"]["money"].get<double>(), 10.0);
  }
  EXPECT_DOUBLE_EQ(player_->Balance()["money"].get<double>(), 10.0);
}

TEST_F(Payments, StatusAskedBeforeTheReturnPageArrivesWaitsForIt) {
  const Checkout c = Start("5");
  std::thread payer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HttpGet(Port(), c.pay);
  });
  RawReply status = Call("GET", "paypal/status", {{"order_id", c.order}});
  payer.join();
  EXPECT_EQ(status.Data()["status"], 3) << status.body;
}

TEST_F(Payments, CancelledOrderIsNeverCredited) {
  const Checkout c = Start("20");
  EXPECT_EQ(HttpGet(Port(), c.cancel).status, 200);
  EXPECT_EQ(HttpGet(Port(), c.pay).status, 200);  // paying after cancelling
  RawReply status = Call("GET", "paypal/status", {{"order_id", c.order}});
  EXPECT_EQ(status.Data()["status"], 2);
  EXPECT_FALSE(status.Data().contains("balance"));
  EXPECT_DOUBLE_EQ(Money(), 0.0);
}

// The order id alone (which the client sends in every status request) is not enough: the return
// needs the key that only that order's checkout address and page carry.
TEST_F(Payments, ReturnWithoutTheOrdersOwnKeyChangesNothing) {
  const Checkout mine = Start("10");
  ApiTestClient other = Client("dev-other");
  other.LoginAsGuest();
  const std::string theirs = other.Call("GET", "paypal/start", {{"amount", "20"}}).Data()["url"];
  const std::string theirKey = theirs.substr(theirs.find("key=") + 4);
  const std::string myKey = mine.pay.substr(mine.pay.find("key=") + 4);
  ASSERT_EQ(myKey.size(), 48u);
  const std::string base = "/paypal/return?order_id=" + mine.order;
  const std::string forged[] = {
      base,                                      // no key: what used to pay
      base + "&key=",                            // empty
      base + "&key=" + std::string(48, '0'),     // guessed
      base + "&key=" + theirKey,                 // another player's order's key
      base + "&key=" + myKey.substr(0, 47) + (myKey[47] == 'a' ? "b" : "a"),  // one digit off
      base + "&key=" + myKey + "0",              // too long
      "/paypal/cancel?order_id=" + mine.order,   // nor can anyone else cancel it
      "/paypal/checkout?order_id=" + mine.order, // nor see its page
  };
  for (const std::string& target : forged) {
    EXPECT_EQ(HttpGet(Port(), target).status, 404) << target;
    EXPECT_EQ(StatusOf(mine.order), 1) << target;
  }
  EXPECT_DOUBLE_EQ(Money(), 0.0);
  // The real link still works, once.
  EXPECT_EQ(HttpGet(Port(), mine.pay).status, 200);
  EXPECT_EQ(HttpGet(Port(), mine.pay).status, 200);
  EXPECT_EQ(StatusOf(mine.order), 3);
  EXPECT_DOUBLE_EQ(Money(), 10.0);
  EXPECT_DOUBLE_EQ(other.Balance()["money"].get<double>(), 0.0);
}

// Another player's key works only for that player's order, which credits that player.
TEST_F(Payments, AKeyPaysOnlyItsOwnOrder) {
  const Checkout first = Start("5");
  const Checkout second = Start("10");
  const std::string secondKey = second.pay.substr(second.pay.find("key="));
  EXPECT_EQ(HttpGet(Port(), "/paypal/return?order_id=" + first.order + "&" + secondKey).status, 404);
  EXPECT_EQ(StatusOf(first.order), 1);
  EXPECT_EQ(StatusOf(second.order), 1);
  EXPECT_DOUBLE_EQ(Money(), 0.0);
}

TEST_F(Payments, UnpaidOrderAnswersPendingAfterTheWait) {
  const std::string order = Call("GET", "paypal/start", {{"amount", "5"}}).Data()["order_id"];
  EXPECT_EQ(Call("GET", "paypal/status", {{"order_id", order}}).Data()["status"], 1);
}

TEST_F(Payments, OrdersAreThePlayersOwnAndAmountsComeFromTheShop) {
  EXPECT_EQ(Call("GET", "paypal/start", {{"amount", "7"}}).Code(), 3002);
  const std::string order = Call("GET", "paypal/start", {{"amount", "5"}}).Data()["order_id"];
  ApiTestClient other = Client("dev-other");
  other.LoginAsGuest();
  EXPECT_EQ(other.Call("GET", "paypal/status", {{"order_id", order}}).Code(), 3001);
  EXPECT_EQ(Call("GET", "paypal/status", {{"order_id", "nothex"}}).Code(), 3001);
  EXPECT_EQ(HttpGet(Port(), "/paypal/return?order_id=%3Cscript%3E").status, 404);
}

TEST_F(Payments, MoneyRoomFeesAndRewardsAreExactCents) {
  ASSERT_EQ(HttpGet(Port(), Start("5").pay).status, 200);
  RawReply begun = Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":5})"}});
  ASSERT_EQ(begun.Code(), 0) << begun.body;
  EXPECT_DOUBLE_EQ(begun.Data()["balance"]["money"].get<double>(), 3.0);  // $5 - $2 fee
  const std::string game = std::to_string(begun.Data()["info"]["mine"]["game_id"].get<int>());
  const int seed = begun.Data()["info"]["mine"]["seed"];
  ASSERT_EQ(Call("POST", "game/begin", {{"game_id", game}, {"game_params", bd::test::WheelParams(seed)}}).Code(), 0);
  // A game that beats the house's 100.
  const bd::test::PlayedGame played = bd::test::PlayGame(seed, 23);
  const auto& r = played.replay;
  ASSERT_GT(r.score(), 100);
  RawReply end = Call("POST", "game/end",
                      {{"game_id", game}, {"score", std::to_string(r.score())},
                       {"score_params", bd::test::ScoreParams(r)},
                       {"input_log", played.text}});
  ASSERT_EQ(end.Data()["win"], 1) << end.body;
  RawReply claim = Call("POST", "game/claim", {{"game_id", game}});
  EXPECT_DOUBLE_EQ(claim.Data()["balance"]["money"].get<double>(), 6.0);  // + $3 reward
  // Three more $2 entries use up the $6 exactly; the next is refused.
  for (int i = 0; i < 3; ++i) Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":5})"}});
  EXPECT_DOUBLE_EQ(player_->Balance()["money"].get<double>(), 0.0);
  EXPECT_EQ(Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":5})"}}).Code(), 2002);
}

TEST_F(Payments, CardChargeKeepsTheSameOrderStates) {
  RawReply charge = Call("POST", "stripe/charge", {{"charge_id", "2"}});
  ASSERT_EQ(charge.Code(), 0) << charge.body;
  ASSERT_TRUE(charge.Data().is_string());
  const std::string secret = charge.Data();
  RawReply status = Call("GET", "stripe/charge", {{"client_secret", secret}});
  EXPECT_EQ(status.Data()["status"], 1);
  EXPECT_EQ(Call("GET", "stripe/charge", {{"client_secret", "cs_unknown"}}).Code(), 3001);
  EXPECT_EQ(Call("POST", "stripe/charge", {{"charge_id", "77"}}).Code(), 3002);
}

// The shipped config, as a standalone server reads it: no sandbox, so no free deposits.
class StandalonePayments : public ServerFixture {};

TEST_F(StandalonePayments, SandboxCheckoutIsOffAndTheReturnPaysNothing) {
  ASSERT_TRUE(StartServer());
  ApiTestClient player = Client("dev-standalone");
  player.LoginAsGuest();
  EXPECT_EQ(player.Call("GET", "paypal/start", {{"amount", "10"}}).Code(), 5001);
  EXPECT_EQ(HttpGet(Port(), "/paypal/return?order_id=" + std::string(32, 'a') + "&key=" + std::string(48, 'a')).status,
            404);
  EXPECT_DOUBLE_EQ(player.Balance()["money"].get<double>(), 0.0);
}

}  // namespace
}  // namespace bd::server::test

namespace bd::server::test {
namespace {

// The return page reaches another instance than the one holding the status request: the wait
// still ends when the order is paid, not when it runs out.
class SharedPayments : public Payments {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = Payments::Overrides();
    o["payments"]["status_wait_seconds"] = 20;
    return o;
  }
  void SetUp() override {
    if (!OnServerDatabase()) GTEST_SKIP() << "instances share a database server only";
    Payments::SetUp();
    other_ = std::make_unique<GameServer>();
    ASSERT_TRUE(other_->Start(Options())) << other_->LastError();
  }
  void TearDown() override {
    other_.reset();
    Payments::TearDown();
  }
  std::unique_ptr<GameServer> other_;
};

TEST_F(SharedPayments, AStatusWaitEndsWhenAnotherInstancePaysTheOrder) {
  const Checkout c = Start("5");
  std::thread payer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HttpGet(other_->Port(), c.pay);
  });
  const auto asked = std::chrono::steady_clock::now();
  RawReply status = Call("GET", "paypal/status", {{"order_id", c.order}});
  const auto waited = std::chrono::steady_clock::now() - asked;
  payer.join();
  EXPECT_EQ(status.Data()["status"], 3) << status.body;
  // Far below the 20 s the wait would last if only this instance's own payments could end it.
  EXPECT_LT(waited, std::chrono::seconds(10));
}

// Both instances take one order's return page at once, from several browsers: the instances'
// transactions conflict on the order, the conflicts are run again, and the order is credited once.
// An answer is the paid page, or "busy" once the retries run out; never a failure.
TEST_F(SharedPayments, ReturnPagesOnTwoInstancesAtOnceCreditTheOrderOnce) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const double before = Money();
    const Checkout c = Start("5");
    std::vector<int> statuses(8, 0);
    std::vector<std::thread> browsers;
    for (size_t i = 0; i < statuses.size(); ++i) {
      browsers.emplace_back([&, i] { statuses[i] = HttpGet(i % 2 == 0 ? Port() : other_->Port(), c.pay).status; });
    }
    for (auto& t : browsers) t.join();
    for (int status : statuses) EXPECT_TRUE(status == 200 || status == 503) << status;
    EXPECT_GT(std::count(statuses.begin(), statuses.end(), 200), 0);
    EXPECT_EQ(StatusOf(c.order), 3);
    EXPECT_DOUBLE_EQ(Money(), before + 5.0);
  }
}

}  // namespace
}  // namespace bd::server::test
