// Deposits through the sandbox checkout page, and the card-charge order states.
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
    o["payments"] = {{"status_wait_seconds", 1}};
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
  const std::string pay = Link(page.body, "Pay");
  const std::string cancel = Link(page.body, "Cancel");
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
  const std::string order = Call("GET", "paypal/start", {{"amount", "5"}}).Data()["order_id"];
  std::thread payer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HttpGet(Port(), "/paypal/return?order_id=" + order);
  });
  RawReply status = Call("GET", "paypal/status", {{"order_id", order}});
  payer.join();
  EXPECT_EQ(status.Data()["status"], 3) << status.body;
}

TEST_F(Payments, CancelledOrderIsNeverCredited) {
  const std::string order = Call("GET", "paypal/start", {{"amount", "20"}}).Data()["order_id"];
  EXPECT_EQ(HttpGet(Port(), "/paypal/cancel?order_id=" + order).status, 200);
  EXPECT_EQ(HttpGet(Port(), "/paypal/return?order_id=" + order).status, 200);  // paying after cancelling
  RawReply status = Call("GET", "paypal/status", {{"order_id", order}});
  EXPECT_EQ(status.Data()["status"], 2);
  EXPECT_FALSE(status.Data().contains("balance"));
  EXPECT_DOUBLE_EQ(player_->Balance()["money"].get<double>(), 0.0);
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
  const std::string order = Call("GET", "paypal/start", {{"amount", "5"}}).Data()["order_id"];
  HttpGet(Port(), "/paypal/return?order_id=" + order);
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

}  // namespace
}  // namespace bd::server::test
