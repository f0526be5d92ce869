// Each game-server operation: its endpoint, method, parameters in order, authorization, and its
// own handling of the reply.
#include <gtest/gtest.h>

#include "BusRecorder.h"
#include "NetTestSupport.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"

namespace bd::test {
namespace {

// Stored as the player's token before each test. The authorization header is compared with it
// whole, so the token must go out bare, with no scheme word in front.
const char* kToken = "3f9a1c2e7b6d4a8f9e0c1b2a3d4e5f60";

class OperationsTest : public ClientFixture {
 protected:
  // The token is written after the base set-up, so a test starts out logged in as far as headers
  // go. A test that needs another state overwrites the token itself.
  void SetUp() override {
    ClientFixture::SetUp();
    PlayerInfo::SetPlayerAuth(kToken);
  }
  // Parameter names after the four common ones, in the order sent.
  static std::vector<std::string> OwnParams(const Seen& s) {
    // Only the names are used later; the second half of each pair stays empty.
    std::vector<std::pair<std::string, std::string>> all;
    if (s.method == "GET") {
      // If the target has no '?', find gives npos, npos + 1 wraps to 0 and the whole target is
      // read as one name. The comparison with the expected list then fails and shows it.
      std::string q = s.target.substr(s.target.find('?') + 1);
      size_t pos = 0;
      // For "limit=5&type=1" the first pass finds '&' at 7, takes "limit" and moves pos to 8; the
      // second finds no '&', takes "type" and leaves the loop. With "<=" a trailing '&' still
      // yields one empty name, because substr at the very end is legal.
      while (pos <= q.size()) {
        size_t amp = q.find('&', pos);
        std::string pair = q.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        // A pair without '=' is kept whole, since find then returns npos.
        all.emplace_back(pair.substr(0, pair.find('=')), "");
        if (amp == std::string::npos) break;
        pos = amp + 1;
      }
    } else {
      // Iteration must give the keys in the order they were sent, so this relies on Json keeping
      // insertion order. A sorting JSON type would put device_info before timezone and break the
      // table's POST rows.
      Json body = s.BodyJson();
      for (auto it = body.begin(); it != body.end(); ++it) all.emplace_back(it.key(), "");
    }
    std::vector<std::string> names;
    // The common names are dropped by name and not by position, because in a sorted GET query they
    // fall between the operation's own: bundle_id comes before limit, and udid after type.
    for (auto& [n, v] : all)
      if (n != "udid" && n != "bundle_id" && n != "version" && n != "timestamp" && n != "signature") names.push_back(n);
    return names;
  }
  // Creates the recorder on the first call and returns the same one afterwards. A test that checks
  // the journal calls this before it sends anything, as events published earlier would not be
  // noted.
  BusRecorder& Recorder() {
    if (!recorder) {
      recorder = eng.Scenes().ActiveScene()->CreateObject("Recorder")->AddComponent<BusRecorder>();
      recorder->journal = &journal;
    }
    return *recorder;
  }
  // Bus events in the order they arrived, as "bus:" plus the event name.
  std::vector<std::string> journal;
  // Not owned here: the component belongs to its scene object. Null until Recorder() is first
  // called.
  BusRecorder* recorder = nullptr;
};

struct EndpointCase {
  const char* name;
  // Starts the operation on the manager; the test then looks only at what reached the server.
  std::function<void(APIManager&)> call;
  // Relative to "/api/", without a slash in front.
  const char* path;
  const char* method;
  std::vector<std::string> params;  // GET parameters come sorted; POST in insertion order
  // Whether the stored token must be sent. For false the header must be absent, even though the
  // fixture has stored a token.
  bool auth;
};

class EndpointTest : public OperationsTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(EndpointTest, SendsTheEndpointOfTheTable) {
  const auto& c = GetParam();
  server.ReplyWith(R"({"code":77})");  // a failure, so no own handling chains further requests
  c.call(Manager());
  // A fatal assertion, because the checks below index the first request.
  ASSERT_TRUE(RunUntilRequests(1));
  auto reqs = server.Requests();
  ASSERT_GE(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, std::string("/api/") + c.path);
  EXPECT_EQ(reqs[0].method, c.method);
  // Compares names and order together, so a parameter that is added, dropped or moved fails its
  // row.
  EXPECT_EQ(OwnParams(reqs[0]), c.params);
  // A token is stored in either case, so a missing header shows that the operation leaves it out
  // and not that there was none to send.
  EXPECT_EQ(reqs[0].HasHeader("authorization"), c.auth);
  if (c.auth) {
    EXPECT_EQ(reqs[0].Header("authorization"), kToken);
  }
}

using P = std::vector<std::string>;
// One row for each operation; the row's name becomes the test's suffix, so it must be unique and
// made of letters, digits or underscores. The guest and account login rows list no upgrade_info
// because the player holds no gold here; LoginChoiceTest covers the case with gold. Auto login
// sends email and password after device_info, while account login sends them first.
INSTANTIATE_TEST_SUITE_P(
    Table, EndpointTest,
    ::testing::Values(
        EndpointCase{"UpgradeCheck", [](APIManager& m) { m.UpgradeCheck(); }, "upgrade/check", "GET", P{}, false},
        EndpointCase{"UserGuestLogin", [](APIManager& m) { m.UserGuestLogin(); }, "user/guest", "POST",
                     P{"timezone", "language", "device_info"}, false},
        EndpointCase{"UserAccountLogin", [](APIManager& m) { m.UserAccountLogin(); }, "user/login", "POST",
                     P{"email", "password", "timezone", "language", "device_info"}, false},
        EndpointCase{"UserAutoLogin", [](APIManager& m) { m.UserAutoLogin(); }, "user/auto_login", "POST",
                     P{"timezone", "language", "device_info", "email", "password"}, true},
        EndpointCase{"UserPassDayLogin", [](APIManager& m) { m.UserPassDayLogin(); }, "user/auto_login_passday",
                     "POST", P{"timezone", "language", "device_info"}, true},
        EndpointCase{"GetConfigs", [](APIManager& m) { m.GetConfigs(); }, "configs", "GET", P{}, true},
        EndpointCase{"GetGameRecorde", [](APIManager& m) { m.GetGameRecorde(); }, "game/history", "GET",
                     P{"limit", "type"}, true},
        EndpointCase{"UserBindEmail", [](APIManager& m) { m.UserBindEmail("a@b.invalid", "d1g3st"); },
                     "user/bind_email", "POST", P{"email", "password"}, true},
        EndpointCase{"UserGuideCommit", [](APIManager& m) { m.UserGuideCommit(); }, "user/guide_commit", "POST", P{},
                     true},
        EndpointCase{"PostLoginReward", [](APIManager& m) { m.PostLoginReward(); }, "knife/login_reward", "POST",
                     P{}, true},
        EndpointCase{"RequestChangeHead", [](APIManager& m) { m.RequestChangeHead(3); }, "user/head", "POST",
                     P{"index"}, true},
        EndpointCase{"RequestChangeNick", [](APIManager& m) { m.RequestChangeNick("Ann"); }, "user/name", "POST",
                     P{"name"}, true},
        EndpointCase{"RequestMatchBegin", [](APIManager& m) { m.RequestMatchBegin(9, R"({"id":2})"); },
                     "game/match/begin", "POST", P{"type", "room_params"}, true},
        EndpointCase{"RequestGetMatchResult", [](APIManager& m) { m.RequestGetMatchResult(); }, "game/match/end",
                     "POST", P{"game_id"}, true},
        EndpointCase{"PostGiveUPGame", [](APIManager& m) { m.PostGiveUPGame(12); }, "game/give_up", "POST",
                     P{"game_id"}, true},
        EndpointCase{"PostGameBegin", [](APIManager& m) { m.PostGameBegin(); }, "game/begin", "POST",
                     P{"game_id", "game_params"}, true},
        EndpointCase{"PostGameEnd", [](APIManager& m) { m.PostGameEnd(120, "{}"); }, "game/end", "POST",
                     P{"game_id", "score", "score_params"}, true},
        EndpointCase{"GetCurrentGameInfo", [](APIManager& m) { m.GetCurrentGameInfo(); }, "game/info", "GET",
                     P{"game_id"}, true},
        EndpointCase{"PostClaim", [](APIManager& m) { m.PostClaim(12); }, "game/claim", "POST", P{"game_id"}, true},
        EndpointCase{"RequestPaypalDeposit", [](APIManager& m) { m.RequestPaypalDeposit(10); }, "paypal/start", "GET",
                     P{"account_id", "amount", "debug"}, true},
        EndpointCase{"GetPaypalDepositStatus", [](APIManager& m) { m.GetPaypalDepositStatus(); }, "paypal/status",
                     "GET", P{"order_id"}, true},
        EndpointCase{"PostStripeCharge", [](APIManager& m) { m.PostStripeCharge(2); }, "stripe/charge", "POST",
                     P{"charge_id"}, true},
        EndpointCase{"GetStripeCharge", [](APIManager& m) { m.GetStripeCharge(); }, "stripe/charge", "GET",
                     P{"client_secret"}, true},
        EndpointCase{"GetMessage", [](APIManager& m) { m.GetMessage(); }, "message/list", "GET", P{}, true},
        EndpointCase{"AppEnter", [](APIManager& m) { m.AppEnter(); }, "message/list", "GET", P{}, true},
        EndpointCase{"MarkMessage", [](APIManager& m) { m.MarkMessage("m1"); }, "message/mark", "POST",
                     P{"message_id"}, true},
        EndpointCase{"StartPhoneVerify", [](APIManager& m) { m.StartPhoneVerify("+15550100"); },
                     "cash/bind_phone/start", "POST", P{"phone", "type"}, true},
        EndpointCase{"SubmitCash", [](APIManager& m) { m.SubmitCash(1, "+15550100", "1234", "Main St", 500); },
                     "cash/apply/commit", "POST", P{"cash_id", "phone", "code", "address", "amount_cents"}, true},
        EndpointCase{"GetCashHistory", [](APIManager& m) { m.GetCashHistory(); }, "cash/history", "GET", P{}, true},
        EndpointCase{"VerifyEmail", [](APIManager& m) { m.VerifyEmail("a@b.invalid"); }, "hyper/register", "POST",
                     P{"email"}, true},
        EndpointCase{"ResendVerifyEmail", [](APIManager& m) { m.ResendVerifyEmail(); }, "hyper/resend", "POST", P{},
                     true},
        EndpointCase{"VerifyAccount",
                     [](APIManager& m) { m.VerifyAccount("US", "CA", "LA", "1 Main", "Apt 2", "90001", "Ann", "Lee", "2000-01-01"); },
                     "hyper/commit/info", "POST",
                     P{"country", "province", "city", "address_line1", "address_line2", "postal_code", "first_name",
                       "last_name", "birthday"},
                     true},
        EndpointCase{"PostAFOrganic", [](APIManager& m) { m.PostAFOrganic(); }, "support/set_user_organic", "POST",
                     P{"is_organic", "organic_media_source"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Three stored credentials and the login that Login() must pick for them. The auth field tells
// whether that login carries the token.
struct LoginChoice {
  const char* name;
  const char* user;
  const char* password;
  const char* token;
  const char* path;
  bool auth;
};

class LoginChoiceTest : public OperationsTest, public ::testing::WithParamInterface<LoginChoice> {};

// Auto login needs user name, password and token. Without the token alone, the account login is
// used; without the user name or the password, the guest login is used, even if a token is stored.
TEST_P(LoginChoiceTest, StoredCredentialsChooseTheLogin) {
  const auto& c = GetParam();
  PlayerInfo::SetPlayerUserName(c.user);
  PlayerInfo::SetPlayerPassword(c.password);
  // Replaces the token the fixture stored, so each row controls all three values.
  PlayerInfo::SetPlayerAuth(c.token);
  PlayerInfo::SetPlayerGold(50);  // the device held gold: upgrade_info goes with guest and account logins
  server.ReplyWith(R"({"code":77})");
  Manager().Login();
  ASSERT_TRUE(RunUntilRequests(1));
  auto s = server.Requests()[0];
  EXPECT_EQ(s.path, std::string("/api/") + c.path);
  // The NoUser and NoPassword rows do store a token, so this also shows that the guest login does
  // not send it.
  EXPECT_EQ(s.HasHeader("authorization"), c.auth);
  bool autoLogin = std::string(c.path) == "user/auto_login";
  // Auto login must leave upgrade_info out even though the device holds gold.
  EXPECT_EQ(s.BodyJson().contains("upgrade_info"), !autoLogin);
  if (!autoLogin) {
    // The value is a string that contains JSON, not a nested object. The 50 gold set above appear
    // as chips, written as 50.0.
    EXPECT_EQ(s.BodyJson()["upgrade_info"], R"({"money":0.0,"chips":50.0})");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginChoiceTest,
    ::testing::Values(LoginChoice{"NoUser", "", "pw", "tok", "user/guest", false},
                      LoginChoice{"NoPassword", "ann@example.invalid", "", "tok", "user/guest", false},
                      LoginChoice{"NoToken", "ann@example.invalid", "pw", "", "user/login", false},
                      LoginChoice{"Everything", "ann@example.invalid", "pw", "tok", "user/auto_login", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one guest login from the reply through the player data, the bus events and the requests
// it sets off. The token has to be stored before the follow-ups go out, since they must carry the
// new one.
TEST_F(OperationsTest, LoginReplyStoresThePlayerThenChainsThreeRequests) {
  // The recorder has to exist before the call, or the LoginBegin event would be missed.
  Recorder();
  // With the old token gone, the "newtok" in the follow-ups' headers can come only from the reply.
  PlayerInfo::SetPlayerAuth("");
  // Only the login succeeds. The follow-ups get code 77, so their own success handling does not
  // run and the state stays as the login left it.
  server.SetReply([](const Seen& s, httplib::Response& res) {
    if (s.path == "/api/user/guest")
      res.set_content(R"({"code":0,"data":{"user_id":7,"authorization":"newtok","name":"Ann","email":"",)"
                      R"("head_index":2,"show_guide":1,"balance":{"money":12.5,"chips":300}},"time":1767225600})",
                      "application/json");
    else
      res.set_content(R"({"code":77})", "application/json");
  });
  // These hooks let the attribution request go out. Without an enabled advertising id PostFlyerID
  // sends nothing, and the chain would be one request shorter.
  APIManager::hooks().idfaEnabled = [] { return true; };
  APIManager::hooks().hasAttributionId = [] { return true; };
  APIManager::hooks().attributionId = [] { return std::string("af-1"); };
  int heads = 0, nicks = 0;
  ServerPlayerData::headChanged = [&] { ++heads; };
  ServerPlayerData::nickChanged = [&] { ++nicks; };
  Manager().UserGuestLogin();
  // The frame that takes the login reply sends the three follow-ups; they are still live then.
  ASSERT_TRUE(Run([&] { return PlayerInfo::PlayerAuth() == "newtok"; }));
  std::vector<std::string> live;
  // Cutting off the server's base leaves the endpoint alone, which also shows that the base ends
  // with "/api/".
  for (auto& r : Manager().listAPIRequest) live.push_back(r->url.substr(server.Base().size()));
  // The list is compared as a whole, so the order in which the follow-ups are created is part of
  // the contract.
  EXPECT_EQ(live, (std::vector<std::string>{"configs", "support/idfa_appsflyer_id", "game/history"}));
  // Four is the login plus its three follow-ups.
  ASSERT_TRUE(RunUntilRequests(4));
  // Both callbacks are static and refer to counters local to this test, so they are detached once
  // the requests are in.
  ServerPlayerData::headChanged = nullptr;
  ServerPlayerData::nickChanged = nullptr;

  auto& pd = Manager().PlayerData();
  // The state stays at login and does not reach config, because the configuration request was
  // refused.
  EXPECT_EQ(Manager().state, APIState::login);
  EXPECT_EQ(pd.PlayerID(), 7);
  EXPECT_EQ(pd.PlayerNick(), "Ann");
  EXPECT_TRUE(pd.IsNewPlayerGuide());
  // The chips in the reply's balance are what the game calls gold; money stays a fraction.
  EXPECT_EQ(GameData::Gold(), 300);
  EXPECT_FLOAT_EQ(GameData::Money(), 12.5f);
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(nicks, 1);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 4u);
  for (auto& s : reqs) {
    if (s.path != "/api/user/guest") {
      EXPECT_EQ(s.Header("authorization"), "newtok") << s.path;
    }
  }
  // ConfigDataEnd is missing because the configuration reply failed. LoginEnd must come before
  // ConfigDataBegin.
  EXPECT_EQ(journal, (std::vector<std::string>{"bus:LoginBegin", "bus:LoginEnd", "bus:ConfigDataBegin"}));
  EXPECT_EQ(Recorder().TextPayload(0), "Login...");
  // Index 2 is the third event, ConfigDataBegin; index 0 was LoginBegin.
  EXPECT_EQ(Recorder().TextPayload(2), "Geting configdata...");
}

TEST_F(OperationsTest, LoginReplyThatIsNoRecordIsAnsweredLikeATransportFailure) {
  // The code reports success, but data is a string where the login expects an object.
  server.ReplyWith(R"({"code":0,"data":"garbage"})");
  std::vector<int64_t> codes;
  Manager().UserAccountLogin()->AddFailedHandler([&](int64_t c, const std::string&) { codes.push_back(c); });
  ASSERT_TRUE(Run([&] { return !codes.empty(); }));
  // Runs on for a while, so that a second failure call or an unwanted follow-up would show up in
  // the checks below.
  Settle();
  // The failed handler gets 1000 in place of the server's code 0, and gets it exactly once.
  EXPECT_EQ(codes, (std::vector<int64_t>{1000}));
  EXPECT_EQ(connectionLost, 1);
  EXPECT_EQ(server.Count(), 1u);  // no configuration request follows
}

TEST_F(OperationsTest, ConfigurationReplyFillsTheServerConfiguration) {
  Recorder();
  int started = 0;
  // Doubles as the signal that the configuration has been handled, which the wait below relies on.
  APIManager::hooks().trackStartGame = [&] { ++started; };
  server.ReplyWith(R"({"code":0,"data":{"charge":[{"id":1,"type":1,"amount":5}],"room":[)"
                   R"({"id":2,"title":"Bronze","fee_currency":"chips","fee_amount":100,"reward_amount":[180],)"
                   R"("player_count":2,"info":{"cannotExit":0,"waitingTime":10}}]}})");
  Manager().GetConfigs();
  ASSERT_TRUE(Run([&] { return started == 1; }));
  EXPECT_EQ(Manager().state, APIState::config);
  // The argument is the room's id, not its position: the only room in the reply has id 2.
  auto room = Manager().ConfigMgr().GetRoomItem(2);
  ASSERT_TRUE(room);
  EXPECT_EQ(room->title, "Bronze");
  // Called directly, GetConfigs publishes only its own two events and none of the login's.
  EXPECT_EQ(journal, (std::vector<std::string>{"bus:ConfigDataBegin", "bus:ConfigDataEnd"}));
}

TEST_F(OperationsTest, FlyerIdIsSentOnceWhenEverythingIsThere) {
  int analyticsLogins = 0;
  // Captured by reference, so the hook's answer changes when the test flips it below.
  bool idfa = false;
  auto& h = APIManager::hooks();
  h.idfaEnabled = [&] { return idfa; };
  h.idfa = [] { return std::string("IDFA-1"); };
  h.hasAttributionId = [] { return true; };
  h.attributionId = [] { return std::string(""); };
  h.sendAnalyticsLogin = [&] { ++analyticsLogins; };
  EXPECT_EQ(Manager().PostFlyerID(), nullptr);  // no advertising id yet
  idfa = true;
  PlayerInfo::SetPlayerAuth("");
  EXPECT_EQ(Manager().PostFlyerID(), nullptr);  // no token
  PlayerInfo::SetPlayerAuth(kToken);
  // The two refused calls did not use up the single send, so this one still goes through.
  EXPECT_NE(Manager().PostFlyerID(), nullptr);
  EXPECT_EQ(Manager().PostFlyerID(), nullptr);  // once per process
  ASSERT_TRUE(RunUntilRequests(1));
  EXPECT_EQ(server.Count(), 1u);
  // Counted once over four calls, so neither the refused calls nor the repeated one reports a
  // login.
  EXPECT_EQ(analyticsLogins, 1);
  auto body = server.Requests()[0].BodyJson();
  EXPECT_EQ(body["idfa"], "IDFA-1");
  EXPECT_EQ(body["appsflyer_id"], "NONE_APPSFLYER_ID");
}

TEST_F(OperationsTest, MatchBeginStoresMatchAndBalancesBeforeAskingForTheResult) {
  Recorder();
  // Each request reads the device id when it is created: note the balances at that moment.
  std::vector<int> goldAtCreation;
  // The hook returns the device id as usual and notes the gold as a side effect, which gives one
  // entry for each request created.
  APIManager::hooks().udid = [&] {
    goldAtCreation.push_back(GameData::Gold());
    return std::string(kUdid);
  };
  // The first reply holds only the player's own half of the match. The rival comes with the
  // second, which the client asks for by itself.
  server.SetReply([&](const Seen& s, httplib::Response& res) {
    if (s.path == "/api/game/match/begin") {
      res.set_content(R"({"code":0,"data":{"info":{"mine":{"status":1,"score":0,"game_id":57,"seed":99},)"
                      R"("matched":1767225600},"balance":{"money":3.5,"chips":900}}})",
                      "application/json");
    } else {
      res.set_content(R"({"code":0,"data":{"mine":{"status":2,"game_id":57,"seed":99},)"
                      R"("rival":{"status":2,"score":0,"name":"Tom","head_index":3}}})",
                      "application/json");
    }
  });
  auto& m = Manager();
  m.RequestMatchBegin(1, R"({"id":2})");
  // MatchEnd is accepted too, because the state may already have moved past MatchBegin when the
  // condition is next checked.
  ASSERT_TRUE(Run([&] { return m.Game_State() == GameState::MatchBegin || m.Game_State() == GameState::MatchEnd; }));
  EXPECT_EQ(m.PlayerData().CurrentGameID(), 57);
  ASSERT_TRUE(Run([&] { return m.Game_State() == GameState::MatchEnd; }));
  auto reqs = server.Requests();
  // One begin and one result request: a reply that holds the rival ends the questions.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].BodyJson()["game_id"], "57");
  // The begin request was created at 0 gold and the result request at 900. If the balance were
  // stored after the result request was created, this would read {0, 0}.
  EXPECT_EQ(goldAtCreation, (std::vector<int>{0, 900}));  // the result request saw the new balance
  EXPECT_EQ(GameData::Gold(), 900);
  EXPECT_FLOAT_EQ(GameData::Money(), 3.5f);
  // Only the second reply has a rival, so this shows that its match data was taken over.
  ASSERT_TRUE(m.PlayerData().MatchInfoData()->rival);
  EXPECT_EQ(m.PlayerData().MatchInfoData()->rival->name, "Tom");
  // Two replies were handled, yet the event is published once.
  EXPECT_EQ(journal, (std::vector<std::string>{"bus:OnMatchInfoResponce"}));
}

TEST_F(OperationsTest, MatchBeginIgnoresItsIdArgument) {
  server.ReplyWith(R"({"code":77})");
  Manager().RequestMatchBegin(1, R"({"id":2})");
  Manager().RequestMatchBegin(99, R"({"id":2})");
  ASSERT_TRUE(RunUntilRequests(2));
  auto reqs = server.Requests();
  // The whole bodies are compared, so the id cannot reach the server through any field, type
  // included.
  EXPECT_EQ(reqs[0].body, reqs[1].body);
  // The room description is passed on as the text it was given, not parsed and rebuilt as an
  // object.
  EXPECT_EQ(reqs[0].BodyJson()["room_params"], R"({"id":2})");
}

// Game id 1 counts as the tutorial; any other id used here counts as a battle and is passed to the
// hook.
TEST_F(OperationsTest, GameBeginAndEndTrackTutorialOrBattle) {
  std::vector<std::string> events;
  auto& h = APIManager::hooks();
  h.trackTutorialGameEnter = [&] { events.push_back("tutorial-enter"); };
  h.trackBattleEnter = [&](int id) { events.push_back("battle-enter:" + std::to_string(id)); };
  h.trackTutorialGameComplete = [&] { events.push_back("tutorial-complete"); };
  h.trackBattleComplete = [&](int id) { events.push_back("battle-complete:" + std::to_string(id)); };
  server.ReplyWith(R"({"code":77})");
  auto& pd = Manager().PlayerData();
  pd.SetCurrentGameID(1);
  Manager().PostGameBegin();
  pd.SetCurrentGameID(57);
  // Must be set before PostGameBegin, which writes the current parameters into game_params.
  pd.CurrentGameParam().levelHardConfig = 2;
  Manager().PostGameBegin();
  Manager().PostGameEnd(10, "{}");
  pd.SetCurrentGameID(1);
  Manager().PostGameEnd(10, "{}");
  // Checked before the test waits for any request, so the tracking has to happen in the call
  // itself, whatever the server answers later.
  EXPECT_EQ(events, (std::vector<std::string>{"tutorial-enter", "battle-enter:57", "battle-complete:57",
                                              "tutorial-complete"}));
  ASSERT_TRUE(RunUntilRequests(4));
  bool found = false;
  // Two requests share this path, so the right one is found by its game id and not by its place in
  // the list.
  for (auto& s : server.Requests())
    if (s.path == "/api/game/begin" && s.BodyJson()["game_id"] == "57") {
      found = true;
      // levelKnifeConfig was never set here and is still sent, as 0.
      EXPECT_EQ(s.BodyJson()["game_params"], R"({"levelHardConfig":2,"levelKnifeConfig":0})");
    }
  EXPECT_TRUE(found);
}

TEST_F(OperationsTest, GameEndReplyReplacesTheMatchAndResetsTheState) {
  server.ReplyWith(R"({"code":0,"data":{"mine":{"status":3,"score":150,"game_id":60,"seed":1},"win":1}})");
  auto& m = Manager();
  // Starts from MatchEnd so that the change to Init, which the wait below looks for, can only come
  // from the reply.
  m.SetGame_State(GameState::MatchEnd);
  m.PlayerData().SetCurrentGameID(60);
  m.PostGameEnd(150, R"({"knifeScore":100,"timeScore":20,"liveScore":20,"comboScore":10})");
  ASSERT_TRUE(Run([&] { return m.Game_State() == GameState::Init; }));
  ASSERT_TRUE(m.PlayerData().MatchInfoData());
  EXPECT_EQ(m.PlayerData().MatchInfoData()->win, 1);
  auto body = server.Requests()[0].BodyJson();
  // The score goes out as text although the call takes a number.
  EXPECT_EQ(body["score"], "150");
  // The parts add up to the score (100 + 20 + 20 + 10 = 150), and their text reaches the server
  // unchanged.
  EXPECT_EQ(body["score_params"], R"({"knifeScore":100,"timeScore":20,"liveScore":20,"comboScore":10})");
}

TEST_F(OperationsTest, HistoryReplyReplacesTheRecords) {
  Recorder();
  // The middle element is a plain number, to show that one bad entry does not spoil the whole
  // list.
  server.ReplyWith(R"({"code":0,"data":[{"mine":{"status":5,"game_id":1}},7,{"mine":{"status":1,"game_id":2}}]})");
  Manager().GetGameRecorde();
  ASSERT_TRUE(Run([&] { return !journal.empty(); }));
  auto& pd = Manager().PlayerData();
  // The bad entry keeps its place, so code that walks the records has to expect null pointers.
  ASSERT_EQ(pd.gameRecordData.size(), 3u);
  EXPECT_EQ(pd.gameRecordData[1], nullptr);  // an element that is no record
  EXPECT_TRUE(pd.gameRecordDataIsNew);
  // The lookup gives game 2, whose status is 1, and not game 1, whose status is 5, from a list
  // with a null between them.
  EXPECT_EQ(pd.CheckGameRecord(true)->mine->game_id, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"bus:OnGameRecordResponce"}));
}

TEST_F(OperationsTest, ClaimWritesBothBalances) {
  server.ReplyWith(R"({"code":0,"data":{"balance":{"money":7.25,"chips":1234}}})");
  bool done = false;
  // The handler can still be added after the call returns, because the reply is taken in a later
  // frame.
  Manager().PostClaim(57)->AddSuccessedHandler([&](const Json&) { done = true; });
  ASSERT_TRUE(Run([&] { return done; }));
  EXPECT_EQ(GameData::Gold(), 1234);
  EXPECT_FLOAT_EQ(GameData::Money(), 7.25f);
}

TEST_F(OperationsTest, ClaimWithoutBalanceChangesNothing) {
  // A starting value other than 0 tells "left alone" from "overwritten with a default".
  PlayerInfo::SetPlayerGold(5);
  server.ReplyWith(R"({"code":0,"data":{}})");
  bool done = false;
  Manager().PostClaim(57)->AddSuccessedHandler([&](const Json&) { done = true; });
  ASSERT_TRUE(Run([&] { return done; }));
  EXPECT_EQ(GameData::Gold(), 5);
}

TEST_F(OperationsTest, PaypalStartKeepsTheOrderId) {
  server.ReplyWith(R"({"code":0,"data":{"order_id":"ORD-1","url":"http://pay.invalid/x"}})");
  auto& m = Manager();
  // Remains of an earlier deposit, which the new one has to clear.
  m.DepositBill().ClientSecret = "old";
  m.DepositBill().state = BillState::Finish;
  bool done = false;
  m.RequestPaypalDeposit(10)->AddSuccessedHandler([&](const Json&) { done = true; });
  // Checked before any frame runs: the reset belongs to the call, not to the reply, so an old
  // order id cannot be queried in the meantime.
  EXPECT_EQ(m.DepositBill().state, BillState::Init);
  EXPECT_EQ(m.DepositBill().ClientSecret, "");
  ASSERT_TRUE(Run([&] { return done; }));
  // The order id shares the ClientSecret field with the card payment's secret.
  EXPECT_EQ(m.DepositBill().ClientSecret, "ORD-1");
}

// One status reply, the bill's state before and after it, and how often each deposit hook must be
// called.
struct StatusCase {
  const char* name;
  const char* data;
  // Also selects the query: Server_Wait uses the PayPal one, any other state the card one.
  BillState before;
  BillState after;
  int failed, waitingClosed, depositClosed, succeeded;
  int gold;  // -1: unchanged
};

class DepositStatusTest : public OperationsTest, public ::testing::WithParamInterface<StatusCase> {};

// Status 3 means paid and status 2 refused; a reply without a status changes nothing. The new
// balance is taken in any state, but the deposit is closed only from Server_Wait.
TEST_P(DepositStatusTest, StatusReplyEndsTheDepositOrNot) {
  const auto& c = GetParam();
  int failed = 0, waitingOpened = 0, waitingClosed = 0, depositClosed = 0, succeeded = 0;
  auto& h = APIManager::hooks();
  h.depositFailed = [&] { ++failed; };
  h.openDepositWaiting = [&] { ++waitingOpened; };
  h.closeDepositWaiting = [&] { ++waitingClosed; };
  h.closeDeposit = [&] { ++depositClosed; };
  h.depositSucceeded = [&] { ++succeeded; };
  // Differs from the 300 in the paid replies, so an untouched balance can be recognised.
  PlayerInfo::SetPlayerGold(1);
  server.ReplyWith(std::string(R"({"code":0,"data":)") + c.data + "}");
  auto& m = Manager();
  m.DepositBill().ClientSecret = "ORD-1";
  // The card query keeps the state it finds; the PayPal query first moves to Server_Wait.
  m.DepositBill().state = c.before;
  bool done = false;
  auto r = c.before == BillState::Server_Wait ? m.GetPaypalDepositStatus() : m.GetStripeCharge();
  r->AddSuccessedHandler([&](const Json&) { done = true; });
  ASSERT_TRUE(Run([&] { return done; }));
  EXPECT_EQ(m.DepositBill().state, c.after);
  EXPECT_EQ(failed, c.failed);
  EXPECT_EQ(waitingClosed, c.waitingClosed);
  EXPECT_EQ(depositClosed, c.depositClosed);
  EXPECT_EQ(succeeded, c.succeeded);
  EXPECT_EQ(GameData::Gold(), c.gold < 0 ? 1 : c.gold);
  // Only the PayPal query opens the waiting window; the card query must leave it alone.
  EXPECT_EQ(waitingOpened, c.before == BillState::Server_Wait ? 1 : 0);
}

// The numbers are failed, waiting closed, deposit closed, succeeded and gold. PaidWhileStillInSdk
// gets its 300 gold but keeps SDK_Wait and calls no hook. Refused reports the failure once and
// leaves both the state and the waiting window as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepositStatusTest,
    ::testing::Values(
        StatusCase{"PaidWhileWaiting", R"({"status":3,"balance":{"money":12.5,"chips":300}})", BillState::Server_Wait,
                   BillState::Finish, 0, 1, 1, 1, 300},
        StatusCase{"PaidWhileStillInSdk", R"({"status":3,"balance":{"money":12.5,"chips":300}})",
                   BillState::SDK_Wait, BillState::SDK_Wait, 0, 0, 0, 0, 300},
        StatusCase{"Refused", R"({"status":2})", BillState::Server_Wait, BillState::Server_Wait, 1, 0, 0, 0, -1},
        StatusCase{"NoStatusYet", R"({})", BillState::Server_Wait, BillState::Server_Wait, 0, 0, 0, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperationsTest, StatusQueryFailureEndsTheDepositAsFailed) {
  int failed = 0;
  APIManager::hooks().depositFailed = [&] { ++failed; };
  server.ReplyWith(R"({"code":3000})");
  Manager().GetPaypalDepositStatus();
  ASSERT_TRUE(Run([&] { return failed == 1; }));
  // Gives a second failure report time to appear, since the hook must be called only once.
  Settle();
  EXPECT_EQ(failed, 1);
}

TEST_F(OperationsTest, CardChargeStoresItsClientSecret) {
  // Here data is the secret itself, a bare string and not an object.
  server.ReplyWith(R"({"code":0,"data":"pi_123_secret_456"})");
  auto& m = Manager();
  // Any state but Init would do; it makes the reset checked below visible.
  m.DepositBill().state = BillState::Server_Wait;
  m.PostStripeCharge(3);
  ASSERT_TRUE(Run([&] { return m.DepositBill().ClientSecret == "pi_123_secret_456"; }));
  // The secret is kept in two places, the bill in memory and PlayerInfo, and both have to agree.
  EXPECT_EQ(PlayerInfo::ChargeClientSecret(), "pi_123_secret_456");
  EXPECT_EQ(m.DepositBill().state, BillState::Init);
  // The status query sends the stored secret.
  server.ReplyWith(R"({"code":77})");
  m.GetStripeCharge();
  ASSERT_TRUE(RunUntilRequests(2));
  EXPECT_NE(server.Requests()[1].target.find("client_secret=pi_123_secret_456"), std::string::npos);
}

TEST_F(OperationsTest, GuideCommitAndEmailBindingUpdateThePlayer) {
  auto& pd = Manager().PlayerData();
  // Login data is put in place by hand, so the guide flag starts set without a login request.
  auto login = std::make_shared<LoginResponce>();
  login->show_guide = 1;
  pd.loginData = login;
  PlayerInfo::SetPlayerUserName("bound@example.invalid");
  server.ReplyWith(R"({"code":0,"data":{}})");
  int done = 0;
  Manager().UserGuideCommit()->AddSuccessedHandler([&](const Json&) { ++done; });
  Manager().UserBindEmail("bound@example.invalid", "d1g3st")->AddSuccessedHandler([&](const Json&) { ++done; });
  // Waits for both replies, because each of them updates a different part of the player.
  ASSERT_TRUE(Run([&] { return done == 2; }));
  EXPECT_FALSE(pd.IsNewPlayerGuide());
  EXPECT_EQ(pd.PlayerEmail(), "bound@example.invalid");
}

TEST_F(OperationsTest, OrganicFlagFollowsTheAttribution) {
  server.ReplyWith(R"({"code":77})");
  auto& pd = Manager().PlayerData();
  // The first argument is 1, yet is_organic is expected as "0", so that argument is not what gets
  // sent.
  pd.SetOrganic(1, "Non-organic", "ads");
  Manager().PostAFOrganic();
  ASSERT_TRUE(RunUntilRequests(1));
  auto body = server.Requests()[0].BodyJson();
  EXPECT_EQ(body["is_organic"], "0");
  EXPECT_EQ(body["organic_media_source"], "ads");
}

}  // namespace
}  // namespace bd::test
