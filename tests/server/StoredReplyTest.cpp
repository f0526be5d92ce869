// The table of stored replies (for retries after a lost reply): only changes are kept, no secret
// ever is, and the table is pruned by a timer and bounded.
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "ServerFixture.h"

namespace bd::server::test {
namespace {

class StoredReplies : public ServerFixture {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    o["payments"] = {{"sandbox_checkout", true}, {"status_wait_seconds", 0}};
    o["server"]["sweep_interval_seconds"] = 1;
    o["requests"] = {{"max_stored_replies", MaxStored()}};
    return o;
  }
  virtual int MaxStored() const { return 1000; }
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
  }
  RawReply Call(ApiTestClient& c, const std::string& method, const std::string& path, const Params& p = {},
                bool auth = true) {
    c.timestampShift = -(++calls_);
    return c.Call(method, path, p, auth);
  }
  // Key and body of every stored reply.
  std::vector<std::pair<std::string, std::string>> Stored() {
    Database db;
    std::string error;
    EXPECT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    std::vector<std::pair<std::string, std::string>> rows;
    auto q = db.Prepare("SELECT key, body FROM replies ORDER BY id");
    while (q->Step()) rows.emplace_back(q->Text(0), q->Text(1));
    return rows;
  }
  // Polls (the timer runs once a second) until `done`, for at most ten seconds.
  template <typename F>
  bool Eventually(F done) {
    for (int i = 0; i < 100; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int calls_ = 0;
};

TEST_F(StoredReplies, NoSecretAndNoReadIsStored) {
  ApiTestClient a = Client("dev-secrets");
  const std::string digest = Md5Hex("hunter2");
  std::vector<std::string> secrets;
  secrets.push_back(a.LoginAsGuest()["authorization"]);
  ASSERT_EQ(Call(a, "POST", "user/bind_email", {{"email", "ann@example.com"}, {"password", digest}}).Code(), 0);
  ASSERT_EQ(Call(a, "POST", "user/auto_login", {{"email", "ann@example.com"}, {"password", digest}}).Code(), 0);
  ASSERT_EQ(Call(a, "POST", "user/auto_login_passday").Code(), 0);
  ApiTestClient phone = Client("dev-secrets-2");
  const RawReply login = Call(phone, "POST", "user/login", {{"email", "ann@example.com"}, {"password", digest}}, false);
  ASSERT_EQ(login.Code(), 0) << login.body;
  secrets.push_back(login.Data()["authorization"]);
  const RawReply card = Call(a, "POST", "stripe/charge", {{"charge_id", "2"}});
  ASSERT_EQ(card.Code(), 0) << card.body;
  secrets.push_back(card.Data());
  const RawReply paypal = Call(a, "GET", "paypal/start", {{"amount", "10"}});
  ASSERT_EQ(paypal.Code(), 0) << paypal.body;
  const std::string url = paypal.Data()["url"];
  secrets.push_back(url.substr(url.find("key=") + 4));
  for (const char* read : {"configs", "message/list", "cash/history"}) ASSERT_EQ(Call(a, "GET", read).Code(), 0) << read;
  ASSERT_EQ(Call(a, "GET", "game/history", {{"type", "1"}, {"limit", "20"}}).Code(), 0);
  // A change is stored, for its retry.
  ASSERT_EQ(Call(a, "POST", "user/name", {{"name", "Ann"}}).Code(), 0);

  const auto rows = Stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].first.find("POST user/name"), std::string::npos);
  // Not in the table, nor anywhere in the database's files.
  // A database server's files are its own; there the table is what can be checked.
  const std::string files = OnServerDatabase() ? std::string() : FileText(DbPath()) + FileText(DbPath() + "-wal");
  ASSERT_TRUE(OnServerDatabase() || !files.empty());
  for (const std::string& secret : secrets) {
    ASSERT_GE(secret.size(), 24u);
    for (const auto& row : rows) EXPECT_EQ(row.second.find(secret), std::string::npos);
    EXPECT_EQ(files.find(secret), std::string::npos) << secret;
  }
}

// Not stored means run again: a retried log-in gets a fresh token, and every token works.
TEST_F(StoredReplies, ARetriedLogInRunsAgain) {
  ApiTestClient a = Client("dev-retry");
  Params all = a.Common();
  all.push_back({"timezone", "UTC"});
  all.push_back({"language", "English"});
  all.push_back({"device_info", "{}"});
  const RawReply first = a.Send("POST", "user/guest", all, nullptr);
  const RawReply again = a.Send("POST", "user/guest", all, nullptr);
  ASSERT_EQ(first.Code(), 0);
  ASSERT_EQ(again.Code(), 0);
  EXPECT_EQ(first.Data()["user_id"], again.Data()["user_id"]);
  EXPECT_NE(first.Data()["authorization"], again.Data()["authorization"]);
  for (const RawReply* r : {&first, &again}) {
    a.token = r->Data()["authorization"];
    EXPECT_EQ(Call(a, "GET", "configs").Code(), 0);
  }
  EXPECT_EQ(a.Balance()["chips"], 1000);  // one account, one grant
}

// Stored replies older than any retry could be are dropped by the timer, with no request needed.
TEST_F(StoredReplies, TheTimerPrunesOldReplies) {
  ApiTestClient a = Client("dev-old");
  a.LoginAsGuest();
  ASSERT_EQ(Call(a, "POST", "user/name", {{"name", "Old"}}).Code(), 0);
  ASSERT_EQ(Stored().size(), 1u);
  Advance(3 * 86400);
  EXPECT_TRUE(Eventually([&] { return Stored().empty(); }));
}

class BoundedReplies : public StoredReplies {
 protected:
  int MaxStored() const override { return 3; }
};

TEST_F(BoundedReplies, TheTableKeepsOnlyTheNewest) {
  ApiTestClient a = Client("dev-bound");
  a.LoginAsGuest();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Call(a, "POST", "user/head", {{"index", std::to_string(i % 7)}}).Code(), 0);
  EXPECT_TRUE(Eventually([&] { return Stored().size() <= 3; }));
  // The newest reply is still there for its retry.
  const auto rows = Stored();
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows.back().second.find("\"head_index\":2"), std::string::npos) << rows.back().second;
}

// With the timer far off, the requests themselves keep the table near its bound, pruning a few
// rows every few dozen replies, and never the newest.
class RequestBoundedReplies : public StoredReplies {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = StoredReplies::Overrides();
    o["server"]["sweep_interval_seconds"] = 3600;
    return o;
  }
  int MaxStored() const override { return 10; }
};

TEST_F(RequestBoundedReplies, RequestsKeepTheTableNearItsBound) {
  ApiTestClient a = Client("dev-many");
  a.LoginAsGuest();
  constexpr int kRequests = 300;
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_EQ(Call(a, "POST", "user/head", {{"index", std::to_string(i % 7)}}).Code(), 0) << i;
  }
  const auto rows = Stored();
  EXPECT_GE(rows.size(), 10u) << "the newest ten are kept";
  EXPECT_LT(rows.size(), 10u + 64u) << "pruned since the last few dozen replies";
  ASSERT_FALSE(rows.empty());
  const std::string newest = "\"head_index\":" + std::to_string((kRequests - 1) % 7);
  EXPECT_NE(rows.back().second.find(newest), std::string::npos) << rows.back().second;
}

}  // namespace
}  // namespace bd::server::test
