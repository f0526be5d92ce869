// Signature, time stamp, token, replay and malformed input, over loopback.
#include <thread>

#include "ServerFixture.h"
#include "http/HttpLib.h"

namespace bd::server::test {
namespace {

class RequestChecks : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
  }
};

TEST_F(RequestChecks, TamperedParameterIsRefused) {
  ApiTestClient player = Client("dev-tamper");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  Params all = player.Common();
  all.push_back({"name", "Alice"});
  const std::string sig = WireSignature(all, player.token, kAuthKey);
  nlohmann::ordered_json body;
  for (const auto& p : all) body[p.first] = p.second;
  body["name"] = "Mallory";  // changed after signing
  body["signature"] = sig;
  RawReply r = HttpPost(Port(), "/api/user/name", body.dump(), "application/json", {{"authorization", player.token}});
  EXPECT_EQ(r.Code(), 1001) << r.body;
  EXPECT_EQ(r.status, 200);
}

TEST_F(RequestChecks, SignatureMadeWithAnotherKeyIsRefused) {
  ApiTestClient player = Client("dev-key");
  player.key = "NotTheServersKey0000000000000000";
  EXPECT_EQ(player.Call("GET", "upgrade/check", {}, false).Code(), 1001);
}

TEST_F(RequestChecks, TimeStampWindowAllowsAnyTimeZoneButNotMore) {
  struct Case {
    int64_t shift;
    int code;
  };
  // The client sends local wall-clock time: up to 14 hours either side of UTC, plus a few minutes.
  const Case cases[] = {{0, 0}, {14 * 3600, 0}, {-14 * 3600, 0}, {14 * 3600 + 240, 0},
                        {15 * 3600, 1002}, {-15 * 3600, 1002}, {-30 * 86400, 1002}};
  ApiTestClient player = Client("dev-time");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    player.timestampShift = c.shift;
    EXPECT_EQ(player.Call("GET", "upgrade/check", {}, false).Code(), c.code);
  }
}

TEST_F(RequestChecks, BadMissingAndExpiredTokensGet1100) {
  ApiTestClient player = Client("dev-token");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  EXPECT_EQ(player.Call("GET", "configs").Code(), 0);

  ApiTestClient stranger = Client("dev-token");
  stranger.token = std::string(64, 'a');
  EXPECT_EQ(stranger.Call("GET", "configs").Code(), 1100);
  stranger.token.clear();
  EXPECT_EQ(stranger.Call("GET", "configs").Code(), 1100);
  EXPECT_EQ(player.Call("GET", "configs", {}, false).Code(), 1100);  // signed and sent without one

  Advance(31LL * 86400);  // past the 30-day token lifetime
  player.timestampShift = 0;
  EXPECT_EQ(player.Call("GET", "configs").Code(), 1100);
}

TEST_F(RequestChecks, ATokenGoneFromTheDatabaseIsRefusedOnTheNextRequest) {
  // The caller is looked up before the request reaches the writing thread: what was committed
  // before the request came must be what it sees, for reads and writes alike.
  ApiTestClient player = Client("dev-gone");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  ASSERT_EQ(player.Call("GET", "configs").Code(), 0);
  ASSERT_EQ(player.Call("POST", "user/name", {{"name", "Before"}}).Code(), 0);
  {
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    db.Prepare("DELETE FROM tokens")->Run();
  }
  EXPECT_EQ(player.Call("GET", "configs").Code(), 1100);
  EXPECT_EQ(player.Call("POST", "user/name", {{"name", "After"}}).Code(), 1100);
}

TEST_F(RequestChecks, RepeatedSignatureGetsTheFirstReplyWithoutRunningAgain) {
  ApiTestClient player = Client("dev-replay");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  Params all = player.Common();
  all.push_back({"type", "1"});
  all.push_back({"room_params", R"({"id":2})"});
  RawReply first = player.Send("POST", "game/match/begin", all, &player.token);
  ASSERT_EQ(first.Code(), 0) << first.body;
  RawReply again = player.Send("POST", "game/match/begin", all, &player.token);
  EXPECT_EQ(again.body, first.body);
  // One fee taken, one game made.
  EXPECT_EQ(player.Balance()["chips"], 900);
  RawReply history = player.Call("GET", "game/history", {{"type", "1"}, {"limit", "20"}});
  ASSERT_EQ(history.Code(), 0);
  EXPECT_EQ(history.Data().size(), 1u);
}

TEST_F(RequestChecks, ConcurrentCopiesOfOneRequestRunOnce) {
  ApiTestClient player = Client("dev-replay-par");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  Params all = player.Common();
  all.push_back({"type", "1"});
  all.push_back({"room_params", R"({"id":2})"});
  std::vector<std::string> bodies(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < bodies.size(); ++i) {
    threads.emplace_back([&, i] { bodies[i] = player.Send("POST", "game/match/begin", all, &player.token).body; });
  }
  for (auto& t : threads) t.join();
  for (const auto& b : bodies) EXPECT_EQ(b, bodies[0]);
  EXPECT_EQ(player.Balance()["chips"], 900);
}

TEST_F(RequestChecks, MalformedRequestsGetAnErrorCodeNeverACrash) {
  struct Case {
    const char* name;
    std::string body;
    int code;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{not json", 1005},
      {"array", "[1,2]", 1005},
      {"number value", R"({"udid":"a","bundle_id":"b","version":"1","timestamp":1,"signature":"x"})", 1005},
      {"empty", "", 1005},
      {"missing common parameters", R"({"name":"x"})", 1003},
      {"bad signature form", R"({"udid":"a","bundle_id":"b","version":"1","timestamp":"1","signature":"xyz"})", 1001},
      {"timestamp not a number",
       R"({"udid":"a","bundle_id":"b","version":"1","timestamp":"12ab","signature":"0000000000000000000000000000000000000000"})",
       1003},
      {"bad UTF-8", "{\"udid\":\"\xff\xfe\",\"bundle_id\":\"b\"}", 1005},
      {"bad name", R"({"bad name":"1"})", 1003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawReply r = HttpPost(Port(), "/api/user/guest", c.body, "application/json");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Code(), c.code) << r.body;
  }
  EXPECT_EQ(HttpGet(Port(), "/api/no/such/operation").Code(), 1004);
  EXPECT_EQ(HttpGet(Port(), "/api/configs?udid=%zz").Code(), 1003);
  EXPECT_EQ(HttpPost(Port(), "/api/user/guest", std::string(200000, 'x'), "application/json").status, 413);
  // Still serving afterwards.
  EXPECT_EQ(Client("dev-after").Call("GET", "upgrade/check", {}, false).Code(), 0);
}

TEST_F(RequestChecks, OperationParametersAreTypeChecked) {
  ApiTestClient player = Client("dev-types");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  struct Case {
    const char* path;
    Params params;
  };
  const std::vector<Case> cases = {
      {"user/head", {{"index", "x"}}},
      {"user/head", {{"index", "99"}}},
      {"user/name", {{"name", ""}}},
      {"user/name", {{"name", std::string(200, 'n')}}},
      {"game/match/begin", {{"type", "1"}, {"room_params", "not json"}}},
      {"game/match/begin", {{"type", "1"}, {"room_params", R"({"id":"2"})"}}},
      {"game/end", {{"game_id", "-4"}, {"score", "1"}, {"score_params", "{}"}}},
      {"user/bind_email", {{"email", "not-an-address"}, {"password", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(player.Call("POST", c.path, c.params).Code(), 1003);
  }
}

// A correctly signed guest log-in, compressed: cpp-httplib would inflate it (and a small body can
// inflate to gigabytes), so it is refused without being inflated.
TEST_F(RequestChecks, CompressedBodiesAreRefused) {
  ApiTestClient player = Client("dev-gzip");
  Params all = player.Common();
  all.push_back({"timezone", "UTC"});
  all.push_back({"language", "English"});
  all.push_back({"device_info", "{}"});
  all.push_back({"signature", WireSignature(all, "", kAuthKey)});
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  for (const auto& p : all) body[p.first] = p.second;
  const std::string text = body.dump();
  std::string packed;
  httplib::detail::gzip_compressor gzip;
  ASSERT_TRUE(gzip.compress(text.data(), text.size(), true, [&](const char* data, size_t n) {
    packed.append(data, n);
    return true;
  }));
  RawReply r = HttpPost(Port(), "/api/user/guest", packed, "application/json", {{"Content-Encoding", "gzip"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Code(), 1005) << r.body;
  EXPECT_NE(r.body.find("compressed"), std::string::npos);
  // The same body plain is a working log-in.
  EXPECT_EQ(HttpPost(Port(), "/api/user/guest", text, "application/json").Code(), 0);
}

// JSON texts inside parameters are held to a depth too.
TEST_F(RequestChecks, DeeplyNestedRoomParamsAreRefused) {
  ApiTestClient player = Client("dev-deep");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  const std::string deep = R"({"id":2,"x":)" + std::string(1000, '[') + std::string(1000, ']') + "}";
  player.timestampShift = -1;
  EXPECT_EQ(player.Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", deep}}).Code(), 1003);
  EXPECT_EQ(player.Balance()["chips"], 1000);
  // A body nested deep is refused as well, and the server goes on.
  const std::string deepBody = R"({"udid":)" + std::string(20000, '[') + std::string(20000, ']') + "}";
  EXPECT_EQ(HttpPost(Port(), "/api/user/guest", deepBody, "application/json").Code(), 1005);
  EXPECT_EQ(Client("dev-after-deep").Call("GET", "upgrade/check", {}, false).Code(), 0);
}

class MaintenanceServer : public ServerFixture {};

TEST_F(MaintenanceServer, EveryRequestAnswersCode1) {
  ASSERT_TRUE(StartServer({}, true));
  ApiTestClient player = Client("dev-maint");
  EXPECT_EQ(player.Call("GET", "upgrade/check", {}, false).Code(), 1);
  EXPECT_EQ(player.GuestLogin().Code(), 1);
  EXPECT_EQ(HttpPost(Port(), "/analytics/api/login", "a=b", "application/x-www-form-urlencoded").Code(), 1);
  EXPECT_EQ(HttpGet(Port(), "/api/anything").Code(), 1);
}

}  // namespace
}  // namespace bd::server::test

namespace bd::server::test {
namespace {

class ReplyPruning : public ServerFixture {};

// Stored replies are also pruned every thousand or so stored replies; that pass must not stall
// the server, and a reply older than any acceptable retry is gone afterwards.
TEST_F(ReplyPruning, ServerKeepsAnsweringAcrossPrunePasses) {
  ASSERT_TRUE(StartServer());
  ApiTestClient player = Client("dev-prune");
  ASSERT_TRUE(player.LoginAsGuest().is_object());
  Params first = player.Common();
  first.push_back({"index", "1"});
  RawReply old = player.Send("POST", "user/head", first, &player.token);
  ASSERT_EQ(old.Code(), 0);
  Advance(3 * 86400);  // the first reply is now far older than twice the window
  player.token = player.LoginAsGuest()["authorization"];
  for (int i = 0; i < 2100; ++i) {
    player.timestampShift = -i;
    RawReply r = player.Call("POST", "user/head", {{"index", std::to_string(i % 7)}});
    ASSERT_EQ(r.Code(), 0) << "request " << i << ": " << r.body;
  }
  // The old request itself is refused as stale, so pruning it lost nothing.
  EXPECT_EQ(player.Send("POST", "user/head", first, &player.token).Code(), 1002);
}

}  // namespace
}  // namespace bd::server::test
