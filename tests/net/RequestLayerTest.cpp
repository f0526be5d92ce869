// The request layer over a loopback server: what goes on the wire, retries, the reply envelope,
// the codes the layer handles itself, server notifications and the server clock.
#include <gtest/gtest.h>

#include <atomic>

#include "BusRecorder.h"
#include "NetTestSupport.h"
#include "persistence/PlayerInfo.h"
#include "engine/core/Time.h"
#include "util/BoundedJson.h"

namespace bd::test {
namespace {

// Ties the client and the loopback server to one journal. Request handlers and the bus recorder
// both append to it, so a single comparison checks what was called and in what order, across both
// channels.
class RequestLayerTest : public ClientFixture {
 protected:
  // Creates the recorder on first use, so only tests that ask for it get "bus:" entries in their
  // journal. Call it before the action under test, because messages posted earlier are not
  // recorded.
  BusRecorder& Recorder() {
    if (!recorder) {
      recorder = eng.Scenes().ActiveScene()->CreateObject("Recorder")->AddComponent<BusRecorder>();
      recorder->journal = &journal;
    }
    return *recorder;
  }
  // Sends a request and runs until its handlers were called or the connection-lost path ran.
  APIManager::RequestPtr SendAndWait(const std::string& path, const std::string& method, int expectRequests = 1) {
    // The handlers write "success" or "failed:<code>" to the journal and keep the last data or
    // error text. An empty journal afterwards means that neither kind of handler ran.
    auto r = Manager().CreateRequest(path, method);
    r->AddSuccessedHandler([this](const Json& data) {
      journal.push_back("success");
      lastData = data;
    });
    r->AddFailedHandler([this](int64_t code, const std::string& content) {
      journal.push_back("failed:" + std::to_string(code));
      lastContent = content;
    });
    r->Send(10);
    // The number is the server's total since the test began, not the requests of this call: a test
    // that sends a second request passes 2, or Count() + 1.
    EXPECT_TRUE(RunUntilRequests(static_cast<size_t>(expectRequests)));
    // The server counts a request before the client has dealt with the reply, so more frames are
    // needed before the journal can be checked.
    Settle();
    return r;
  }

  // Shared by the request handlers and the BusRecorder, in order of arrival.
  std::vector<std::string> journal;
  BusRecorder* recorder = nullptr;
  Json lastData;
  std::string lastContent;
};

TEST_F(RequestLayerTest, VersionCheckHasTheWorkedShape) {
  // The recorder has to exist before UpgradeCheck, or the begin message, posted during that call,
  // would be missed.
  Recorder();
  server.ReplyWith(R"({"code":0,"data":{"upgrade":0},"time":1767225700})");
  Json seenData;
  APIManager::hooks().parseUpgradeData = [&](const Json& d) { seenData = d; };
  Manager().UpgradeCheck();
  ASSERT_TRUE(RunUntilRequests(1));
  Settle();

  const Json& v = vectors["game_server"][0];
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  std::string expected = v["url"].get<std::string>();
  // The worked example holds a full URL, but the server sees only path and query, so the
  // comparison starts at "/api/".
  expected = expected.substr(expected.find("/api/"));
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, expected);
  EXPECT_FALSE(reqs[0].HasHeader("authorization"));
  EXPECT_EQ(seenData, Json::parse(R"({"upgrade":0})"));
  EXPECT_EQ(Manager().state, APIState::upgrade_check);
  // The begin message is posted right after sending, with its text; the end after the reply.
  EXPECT_EQ(journal, (std::vector<std::string>{"bus:UpgradeCheckBegin", "bus:UpgradeCheckEnd"}));
  EXPECT_EQ(Recorder().TextPayload(0), "Checking version...");
}

TEST_F(RequestLayerTest, GuestLoginBodyMatchesTheWorkedShape) {
  // Balances held on the device before the client starts travel as upgrade_info.
  PlayerInfo::SetPlayerGold(300);
  PlayerInfo::SetPlayerMoney(2.5f);
  // The flag follows from the balances stored above; without it the body would carry no
  // upgrade_info.
  ASSERT_TRUE(Manager().bNeedUpgrade);
  // A failing code keeps this reply from counting as a log-in, so no follow-up request disturbs
  // the count of one.
  server.ReplyWith(R"({"code":5,"message":"stop here"})");
  Manager().UserGuestLogin();
  ASSERT_TRUE(RunUntilRequests(1));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/api/user/guest");
  // Compared as text, not as parsed JSON, so the order of the fields and the spacing count as
  // well.
  EXPECT_EQ(reqs[0].body, vectors["game_server"][1]["body_compact"].get<std::string>());
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json");
  EXPECT_FALSE(reqs[0].HasHeader("authorization"));
}

TEST_F(RequestLayerTest, NoUpgradeInfoWithoutLocalBalances) {
  // No balance has been stored in this test, which is the one difference from the test above that
  // matters here.
  EXPECT_FALSE(Manager().bNeedUpgrade);
  server.ReplyWith(R"({"code":5})");
  Manager().UserGuestLogin();
  ASSERT_TRUE(RunUntilRequests(1));
  Json body = server.Requests()[0].BodyJson();
  EXPECT_FALSE(body.contains("upgrade_info"));
  EXPECT_EQ(body["timezone"], "Asian/Shanghai");
  // device_info is a string that itself holds JSON text, not a nested object, so it is compared
  // with a string.
  EXPECT_EQ(body["device_info"], R"({"name":"Linux PC","os":"Debian GNU/Linux 12"})");
}

TEST_F(RequestLayerTest, ParameterOrderSignatureAndAuthOnTheWire) {
  // Stored before the request is sent, because the worked body belongs to this very token.
  PlayerInfo::SetPlayerAuth(vectors["token"].get<std::string>());
  auto r = Manager().CreateRequest("game/end", "post");
  // Added as b, then a. The text comparison below fails if the layer puts the parameters on the
  // wire in any order but the worked one.
  r->AddParam("b", "2").AddParam("a", "1");
  r->Send(10);
  ASSERT_TRUE(RunUntilRequests(1));
  auto seen = server.Requests()[0];
  const Json& v = vectors["game_server"][4];
  EXPECT_EQ(seen.body, v["body_compact"].get<std::string>());
  EXPECT_EQ(seen.Header("authorization"), vectors["token"].get<std::string>());
}

TEST_F(RequestLayerTest, AuthorizedWithoutStoredTokenSignsWithoutAToken) {
  // (The empty "authorization" header itself is checked on the raw bytes in the HTTP tests; the
  // loopback server's parser drops empty headers.)
  auto r = Manager().CreateRequest("configs", "get");
  r->Send(5);
  ASSERT_TRUE(RunUntilRequests(1));
  auto seen = server.Requests()[0];
  EXPECT_EQ(seen.Header("authorization"), "");
  std::string url = vectors["game_server"][3]["url"];
  // The target is compared with its query, so a signature made from other inputs would show up
  // here.
  EXPECT_EQ(seen.target, url.substr(url.find("/api/")));
}

TEST_F(RequestLayerTest, ServerErrorOnEveryAttemptGivesFourTransfersThenConnectionLost) {
  // The body is a perfect success envelope. The status has to be judged first, or this reply would
  // reach the success handlers.
  server.SetReply([](const Seen&, httplib::Response& res) {
    res.status = 500;
    res.set_content(R"({"code":0,"data":{}})", "application/json");
  });
  // One first transfer and three retries make the four requests to wait for.
  auto r = SendAndWait("game/history", "get", 4);
  EXPECT_EQ(server.Count(), 4u);
  EXPECT_EQ(r->Attempts(), 4);
  EXPECT_EQ(connectionLost, 1);
  // The failed handler runs once, after the last attempt, and not once per attempt. 1000 is the
  // layer's own code for a reply it could not use.
  EXPECT_EQ(journal, (std::vector<std::string>{"failed:1000"}));
  EXPECT_NE(lastContent.find("500"), std::string::npos);  // the transfer's error text
  // Every attempt resent the same signed request.
  auto reqs = server.Requests();
  for (const auto& s : reqs) EXPECT_EQ(s.target, reqs[0].target);
  // A request that has run out of attempts must also leave the manager's list.
  EXPECT_TRUE(Manager().listAPIRequest.empty());
}

TEST_F(RequestLayerTest, WithoutRetriesASingleTransfer) {
  server.ReplyWith("{}", 503);
  auto r = Manager().CreateRequest("user/auto_login", "post");
  // The value counts the retries, not the transfers: 0 still sends the request once, and the
  // default gives the four transfers of the test above.
  r->SetRetryTime(0);
  r->AddFailedHandler([this](int64_t code, const std::string&) { journal.push_back("failed:" + std::to_string(code)); });
  r->Send(10);
  ASSERT_TRUE(Run([&] { return !journal.empty(); }));
  // Gives an unwanted retry the frames to show itself before the requests are counted.
  Settle();
  EXPECT_EQ(server.Count(), 1u);
  EXPECT_EQ(connectionLost, 1);
}

TEST_F(RequestLayerTest, EmptyOkBodyIsRetried) {
  // Atomic because the reply function runs on the server's thread. The first call sees 0 and
  // answers with an empty body, later ones see 1 or more and answer properly.
  std::atomic<int> n{0};
  server.SetReply([&n](const Seen&, httplib::Response& res) {
    if (n++ == 0) res.set_content("", "application/json");
    else res.set_content(R"({"code":0,"data":{"v":1}})", "application/json");
  });
  SendAndWait("message/list", "get", 2);
  EXPECT_EQ(server.Count(), 2u);
  // The empty first reply leaves no trace: the handlers hear only of the attempt that worked.
  EXPECT_EQ(journal, (std::vector<std::string>{"success"}));
  EXPECT_EQ(lastData, Json::parse(R"({"v":1})"));
  EXPECT_EQ(connectionLost, 0);
}

TEST_F(RequestLayerTest, NetworkFailureEndsInConnectionLost) {
  // Nothing listens on the port of a server that has gone away.
  int deadPort;
  {
    // Takes a port and gives it up at the end of the block, so connections to that port are
    // refused.
    Loopback gone;
    deadPort = gone.Port();
  }
  ConstantsTool::SetServerURL("http://127.0.0.1:" + std::to_string(deadPort) + "/api/");
  // SendAndWait cannot be used here: it waits for the server to count a request, and no server
  // sees this one. The wait below is for the failed handler instead.
  auto r = Manager().CreateRequest("configs", "get");
  r->AddFailedHandler([this](int64_t code, const std::string& c) {
    journal.push_back("failed:" + std::to_string(code));
    lastContent = c;
  });
  r->Send(2);
  ASSERT_TRUE(Run([&] { return !journal.empty(); }));
  EXPECT_EQ(journal, (std::vector<std::string>{"failed:1000"}));
  // A refused connection is retried as often as an error status.
  EXPECT_EQ(r->Attempts(), 4);
  EXPECT_EQ(connectionLost, 1);
  EXPECT_FALSE(lastContent.empty());
}

// One reply with the journal and the number of connection-lost calls it must lead to. An empty
// journal means that neither kind of handler may run.
struct EnvelopeCase {
  const char* name;
  int status;
  const char* body;
  std::vector<std::string> journal;
  int connectionLost;
};

class EnvelopeTest : public RequestLayerTest, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(EnvelopeTest, DispatchesByStatusAndCode) {
  const auto& c = GetParam();
  server.ReplyWith(c.body, c.status);
  SendAndWait("game/info", "get");
  EXPECT_EQ(journal, c.journal);
  EXPECT_EQ(connectionLost, c.connectionLost);
}

// A reply succeeds only with status 200, code 0 and a "data" key, whose value may be null. Code
// 1000 covers two situations: JSON without a usable code, such as {"data":{}}, fails without the
// connection-lost panel, while text that is no JSON, or a status of 201, brings the panel too. A
// code given as text is converted, so "7" fails as 7. Code 1 shows the panel and calls no handler.
// The names become parts of test names, so they hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Replies, EnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"Success", 200, R"({"code":0,"data":{"a":1}})", {"success"}, 0},
        EnvelopeCase{"NullDataIsStillData", 200, R"({"code":0,"data":null})", {"success"}, 0},
        EnvelopeCase{"ZeroWithoutData", 200, R"({"code":0})", {"failed:0"}, 0},
        EnvelopeCase{"DataWithoutCode", 200, R"({"data":{}})", {"failed:1000"}, 0},
        EnvelopeCase{"OperationFailure", 200, R"({"code":2001,"data":{}})", {"failed:2001"}, 0},
        EnvelopeCase{"CodeAsText", 200, R"({"code":"7","data":{}})", {"failed:7"}, 0},
        EnvelopeCase{"ArrayReply", 200, R"([1,2])", {"failed:1000"}, 0},
        EnvelopeCase{"NotJson", 200, "<html>oops</html>", {"failed:1000"}, 1},
        EnvelopeCase{"JsonWithOtherStatus", 201, R"({"code":0,"data":{}})", {"failed:1000"}, 1},
        EnvelopeCase{"Maintenance", 200, R"({"code":1,"data":{}})", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile replies are refused like any reply that is no JSON: failure 1000 and the connection-lost
// panel, never a crash (a deep nesting used to overflow the stack in the value's recursive copy).
struct HostileCase {
  const char* name;
  // A std::string, unlike the body in EnvelopeCase, because these bodies are put together at run
  // time.
  std::string body;
};

class HostileReplyTest : public RequestLayerTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileReplyTest, IsRefusedCleanly) {
  server.ReplyWith(GetParam().body);
  // Three paths, so that the refusal does not depend on which request the reply answers.
  for (const char* path : {"game/match/end", "user/guest", "game/history"}) {
    journal.clear();
    // The server's count carries on from path to path, so each round waits for one request more
    // than before.
    SendAndWait(path, "post", static_cast<int>(server.Count()) + 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"failed:1000"})) << path;
  }
  // One panel for each path: the journal is cleared between rounds, this counter is not.
  EXPECT_EQ(connectionLost, 3);
}

// Writes all the openings, then the inner text, then all the closings: Nested("[", "]", 2) gives
// [[1]].
std::string Nested(const std::string& open, const std::string& close, int depth, const std::string& inner = "1") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// The envelope object is a level of its own, so kMaxDepth arrays inside it make kMaxDepth + 1
// levels, one too many. In the last case the text alone fills kMaxBytes, and the envelope around
// it takes the reply over the limit.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReplyTest,
    ::testing::Values(
        HostileCase{"DeepArrays", R"({"code":0,"data":)" + Nested("[", "]", 200000) + "}"},
        HostileCase{"DeepObjects", R"({"code":0,"data":)" + Nested(R"({"a":)", "}", 100000) + "}"},
        HostileCase{"JustOverTheDepth", R"({"code":0,"data":)" + Nested("[", "]", BoundedJson::kMaxDepth) + "}"},
        HostileCase{"Huge", R"({"code":0,"data":")" + std::string(BoundedJson::kMaxBytes, 'x') + R"("})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestLayerTest, AReplyJustWithinTheLimitsIsTaken) {
  // kMaxDepth - 1 arrays and the envelope object make exactly kMaxDepth levels, the deepest reply
  // that is still accepted.
  server.ReplyWith(R"({"code":0,"data":)" + Nested("[", "]", BoundedJson::kMaxDepth - 1) + "}");
  SendAndWait("game/info", "get");
  EXPECT_EQ(journal, (std::vector<std::string>{"success"}));
  EXPECT_EQ(connectionLost, 0);
}

TEST_F(RequestLayerTest, OperationFailureGetsTheWholeReplyText) {
  server.ReplyWith(R"({"code":2001,"message":"no"})");
  SendAndWait("game/info", "get");
  // Parsed before the comparison, so spacing and the order of fields in the text do not matter.
  EXPECT_EQ(Json::parse(lastContent), Json::parse(R"({"code":2001,"message":"no"})"));
}

TEST_F(RequestLayerTest, ExpiredTokenStartsAGuestLoginAndCallsNothing) {
  // Only the first request is refused with 1100. The log-in that follows gets 9, a plain failure,
  // because another 1100 would start a further log-in.
  server.SetReply([](const Seen& s, httplib::Response& res) {
    if (s.path == "/api/game/history") res.set_content(R"({"code":1100})", "application/json");
    else res.set_content(R"({"code":9})", "application/json");
  });
  SendAndWait("game/history", "get", 2);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].path, "/api/user/guest");
  // The caller hears nothing of an expired token: neither its success nor its failed handler is
  // called.
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(connectionLost, 0);
}

TEST_F(RequestLayerTest, ExpiredTokenWithCredentialsStartsAnAccountLogin) {
  // With a user name and password stored, the layer logs in to the account instead of asking for a
  // guest.
  PlayerInfo::SetPlayerUserName("ann@example.invalid");
  PlayerInfo::SetPlayerPassword("2ac2aa29a81a83c2ef5261b4c41a1278");
  server.SetReply([](const Seen& s, httplib::Response& res) {
    res.set_content(s.path == "/api/configs" ? R"({"code":1100})" : R"({"code":9})", "application/json");
  });
  SendAndWait("configs", "get", 2);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].path, "/api/user/login");
  // The stored user name travels in the field "email".
  EXPECT_EQ(reqs[1].BodyJson()["email"], "ann@example.invalid");
  EXPECT_TRUE(journal.empty());
}

TEST_F(RequestLayerTest, AServerThatRefusesEveryTokenIsAskedAgainAfterGrowingPauses) {
  // Every answer is 1100, the log-ins' too.
  server.ReplyWith(R"({"code":1100})");
  // Three requests are refused at about the same time, but they must lead to one log-in between
  // them, not to three.
  for (const char* path : {"configs", "game/history", "support/idfa_appsflyer_id"}) Manager().CreateRequest(path, "get")->Send(5);
  // Filled in the order in which the server counts requests, so arrivals[i] belongs to reqs[i]
  // further down.
  std::vector<float> arrivals;  // game seconds at which each request had been seen
  const float start = engine::Time::realtimeSinceStartup();
  // 3600 steps of 1/60 s make one minute of game time, however long the loop really takes.
  for (int frame = 0; frame < 60 * 60; ++frame) {
    eng.Step(1.0f / 60.0f);
    // Waits for the network in real time while game time stands still, so a slow transfer hardly
    // lengthens the measured gaps.
    if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(5);
    while (arrivals.size() < server.Count()) arrivals.push_back(engine::Time::realtimeSinceStartup() - start);
  }
  // The three refused requests, then one log-in per round: at once, then after 1, 2, 4, 8 and 16 s.
  auto reqs = server.Requests();
  // Three refused requests and six log-ins, which fall at about 0, 1, 3, 7, 15 and 31 s. The
  // seventh would have to wait another 30 s and so falls outside the minute.
  ASSERT_EQ(reqs.size(), 9u) << "a minute of refusals";
  std::vector<float> logins;
  for (size_t i = 0; i < reqs.size(); ++i)
    if (reqs[i].path == "/api/user/guest") logins.push_back(arrivals[i]);
  // The first three refusals count as one, and the six refused log-ins bring the series to seven.
  // The panel comes with the fifth, sixth and seventh, which gives the three calls checked below.
  ASSERT_EQ(logins.size(), 6u);
  for (size_t i = 1; i < logins.size(); ++i) {
    const float gap = logins[i] - logins[i - 1];
    // ReloginPause counts log-ins from 1 and the vector from 0: logins[1] is the second log-in and
    // waits ReloginPause(2), which is 1 s; logins[5] is the sixth and waits 16 s.
    const float pause = APIManager::ReloginPause(static_cast<int>(i + 1));
    EXPECT_GE(gap, pause) << i;
    // The quarter second allows for whole frames and for the round trip of the refused log-in.
    EXPECT_LT(gap, pause + 0.25f) << i;
  }
  // Doubling would give 32 s for the seventh log-in; the cap holds it at 30. A far larger number
  // must still return the cap.
  EXPECT_EQ(APIManager::ReloginPause(7), 30.0f);
  EXPECT_EQ(APIManager::ReloginPause(40), APIManager::kReloginMaxPause);
  // From the fifth refusal in a row the player sees the connection-lost panel.
  EXPECT_EQ(connectionLost, 3);
  EXPECT_TRUE(journal.empty());
}

TEST_F(RequestLayerTest, ATokenTakenAgainEndsTheSeriesOfPauses) {
  // Atomic because the test changes it while the server's thread reads it.
  std::atomic<bool> refuse{true};
  server.SetReply([&](const Seen& s, httplib::Response& res) {
    // The log-in fails with 5 instead of 1100, so it adds no refusal of its own: each call of the
    // helper below counts as one.
    if (s.path == "/api/user/guest") res.set_content(R"({"code":5})", "application/json");
    else res.set_content(refuse ? R"({"code":1100})" : R"({"code":0,"data":{}})", "application/json");
  });
  // Sends one request that is refused and reports whether the log-in followed within the given
  // number of frames. Two more requests on the server mean the refused one and the log-in.
  auto refusedThenLogIn = [&](int frames) {
    const size_t before = server.Count();
    Manager().CreateRequest("configs", "get")->Send(5);
    const bool loggedIn = Run([&] { return server.Count() >= before + 2; }, frames);
    Settle();
    return loggedIn && server.Requests().back().path == "/api/user/guest";
  };
  // Three refusals in a row: the third log-in waits 2 s.
  EXPECT_TRUE(refusedThenLogIn(30));
  // The second log-in waits 1 s, so it gets 90 frames where the first had 30.
  EXPECT_TRUE(refusedThenLogIn(90));
  EXPECT_FALSE(refusedThenLogIn(30)) << "the third log-in is not sent at once";
  // Only waits for the log-in still due; sending another request here would add a fourth refusal.
  ASSERT_TRUE(Run([&] { return server.Requests().back().path == "/api/user/guest"; }, 180));
  Settle();
  // A request that carried the token is taken: the next refusal is answered at once again.
  refuse = false;
  SendAndWait("configs", "get", static_cast<int>(server.Count()) + 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"success"}));
  refuse = true;
  // Thirty frames are enough only if the series has started afresh; as a fourth refusal in a row,
  // the log-in would wait 4 s.
  EXPECT_TRUE(refusedThenLogIn(30));
  // The series never came to five refusals, so the panel stayed away.
  EXPECT_EQ(connectionLost, 0);
}

TEST_F(RequestLayerTest, NotificationsArePostedBeforeTheDataHandlers) {
  Recorder();
  // Four elements: an object as value, a name without a listener, a missing value, and a plain
  // string as value. Only the first and the last can reach the recorder.
  server.ReplyWith(R"({"code":0,"data":{},"notification":[{"name":"ServerNote","value":{"n":1}},)"
                   R"({"name":"NobodyListens","value":2},{"name":"ServerNote"},{"name":"ServerNote","value":"x"}]})");
  SendAndWait("message/list", "get");
  // The element without a value is skipped; the unknown name only logs; the handlers still run.
  EXPECT_EQ(journal, (std::vector<std::string>{"bus:ServerNote", "bus:ServerNote", "success"}));
  ASSERT_EQ(Recorder().payloads.size(), 2u);
  // The payload arrives as Json inside a std::any, and any_cast throws for any other type, so
  // listeners depend on exactly this type.
  EXPECT_EQ(std::any_cast<Json>(Recorder().payloads[0]), Json::parse(R"({"n":1})"));
  EXPECT_EQ(std::any_cast<Json>(Recorder().payloads[1]), Json("x"));
}

TEST_F(RequestLayerTest, ServerClockFollowsReplies) {
  auto& m = Manager();
  EXPECT_EQ(m.GetServerTime(), kTimestamp);  // before any reply: the local clock
  server.ReplyWith(R"({"code":0,"data":{},"time":1767230000})");
  SendAndWait("message/list", "get");
  // The layer keeps the difference between server and local time, not the server's time itself, so
  // the clock runs on between replies.
  EXPECT_EQ(m.timeDt, 1767230000 - kTimestamp);
  // Moves the local clock by hand: 1767230000 + 10 gives the value expected next.
  now += 10;
  EXPECT_EQ(m.GetServerTime(), 1767230010);
  // From here on the clock returns the time at which the app was left, so the 100 s that follow do
  // not show.
  m.AppLeave();
  now += 100;
  EXPECT_EQ(m.GetServerTime(), 1767230010);  // frozen
  // A reply without "time" anchors the clock at 0 and unfreezes it.
  server.ReplyWith(R"({"code":0,"data":{}})");
  journal.clear();
  SendAndWait("message/list", "get", 2);
  EXPECT_EQ(m.cachedServerTime, 0);
  EXPECT_EQ(m.GetServerTime(), 0);
}

TEST_F(RequestLayerTest, ClearedRequestCallsNothing) {
  server.SetReply([](const Seen&, httplib::Response& res) {
    // Holds the reply back so that the request is still under way when it is cleared.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    res.set_content(R"({"code":0,"data":{}})", "application/json");
  });
  auto r = Manager().CreateRequest("message/list", "get");
  r->AddSuccessedHandler([this](const Json&) { journal.push_back("success"); });
  r->Send(10);
  r->Clear();
  Manager().ClearAllRequest();
  Settle(30);
  // Outlasts the server's 50 ms, so a reply that was still wanted would have arrived before the
  // last frames run.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Settle(10);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(Manager().listAPIRequest.empty());
  // Clearing also has to drop the transfer from the HTTP client, not just silence the handlers.
  EXPECT_EQ(engine::HttpClient::Find()->Pending(), 0u);
}

TEST_F(RequestLayerTest, HandlersAddedAfterSendStillRun) {
  server.ReplyWith(R"({"code":0,"data":{"k":1}})");
  auto r = Manager().CreateRequest("message/list", "get");
  r->Send(10);
  // No frame runs between Send and this line, so the reply cannot have been handed out yet.
  // Callers may rely on this and attach handlers after sending.
  r->AddSuccessedHandler([this](const Json&) { journal.push_back("late"); });
  ASSERT_TRUE(Run([&] { return !journal.empty(); }));
  EXPECT_EQ(journal, (std::vector<std::string>{"late"}));
}

TEST_F(RequestLayerTest, AThrowingHandlerDoesNotStopTheClient) {
  server.ReplyWith(R"({"code":0,"data":{}})");
  auto r = Manager().CreateRequest("message/list", "get");
  // Handlers run in the order they were added, so the exception leaves this one before the second
  // gets its turn.
  r->AddSuccessedHandler([](const Json&) { throw std::runtime_error("handler bug"); });
  r->AddSuccessedHandler([this](const Json&) { journal.push_back("second"); });
  r->Send(10);
  ASSERT_TRUE(RunUntilRequests(1));
  Settle();
  EXPECT_TRUE(journal.empty());  // the loop ended at the exception
  // The manager still works.
  SendAndWait("message/list", "get", 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"success"}));
}

TEST_F(RequestLayerTest, TokensAndSecretsNeverReachTheLog) {
  // Has to exist before the first request, so that the whole exchange is captured.
  LogCapture log;
  const std::string token = "tok_9f8e7d6c5b4a";
  // Serves both shapes of secret: the charge reply is a bare string, while the log-in reply has
  // the token in a field.
  server.SetReply([&token](const Seen& s, httplib::Response& res) {
    if (s.path == "/api/stripe/charge")
      res.set_content(R"({"code":0,"data":"pi_secret_abcdef"})", "application/json");
    else
      res.set_content(R"({"code":0,"data":{"authorization":")" + token + R"(","user_id":3,"balance":{"money":1,"chips":2}}})",
                      "application/json");
  });
  PlayerInfo::SetPlayerUserName("ann@example.invalid");
  PlayerInfo::SetPlayerPassword("2ac2aa29a81a83c2ef5261b4c41a1278");
  Manager().UserAccountLogin();
  // The stored token proves that the reply was handled. Without this wait the log checks could
  // pass only because nothing had been logged yet.
  ASSERT_TRUE(Run([&] { return PlayerInfo::PlayerAuth() == token; }));
  Manager().PostStripeCharge(4);
  // Waits until the secret has reached the bill, for the same reason.
  ASSERT_TRUE(Run([&] { return Manager().DepositBill().ClientSecret == "pi_secret_abcdef"; }));
  Settle(20);
  EXPECT_FALSE(log.Contains(token));
  EXPECT_FALSE(log.Contains("pi_secret_abcdef"));
  EXPECT_FALSE(log.Contains("2ac2aa29a81a83c2ef5261b4c41a1278"));
  // Shows that results were logged and captured at all; an empty log would satisfy the three
  // checks above.
  EXPECT_TRUE(log.Contains(">>>>>请求结果"));
}

}  // namespace
}  // namespace bd::test
