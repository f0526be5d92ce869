// The client against the reference game server in-process: the start-up chain (version check,
// guest login, configuration, history), then a match, over real signed requests, once over plain
// loopback HTTP and once over HTTPS with a throwaway authority the client is told to trust.
#include <gtest/gtest.h>

#include "BusRecorder.h"
#include "GameServer.h"
#include "NetTestSupport.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"
#include "support/TestCertificates.h"

namespace bd::test {
namespace {

enum class Transport { Plain, Https };

// Runs the real server and the client in one process, once for each transport. The set-up order
// matters: the server must be running before its address is known, and the client needs that
// address, the hooks and the trusted authority before it sends.
class ReferenceServerTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    // Stays null for plain HTTP; the later steps test this pointer and not the parameter.
    const TestCertificates* certs = nullptr;
    if (GetParam() == Transport::Https) {
      certs = &TestCertificates::Get();
      ASSERT_TRUE(certs->Ready()) << "the openssl command could not make test certificates";
    }
    server::ServerOptions o;
    if (certs) {
      o.tlsCertPath = certs->Cert("server");
      o.tlsKeyPath = certs->Key("server");
    }
    // Port 0 lets the system choose a free one, so the address is known only after Start and is
    // read from ApiBaseUrl below.
    o.port = 0;
    o.dbPath = (stores.dir / "server.db").string();
    o.quiet = true;
    // Both waits are zero so that the match is not held up, and the sandbox checkout provides the
    // deposit page.
    o.configOverrides = nlohmann::json::parse(R"({"house_rules":{"wait_seconds":0,"result_wait_max_seconds":0},"payments":{"sandbox_checkout":true}})");
    ASSERT_TRUE(gameServer.Start(o)) << gameServer.LastError();
    ConstantsTool::Reset();
    ASSERT_TRUE(ConstantsTool::Load());  // the shipped settings carry the reference server's key
    // Has to follow Load, which would otherwise put the address from the settings back.
    ConstantsTool::SetServerURL(gameServer.ApiBaseUrl());
    APIManager::ResetHooks();
    // A fixed device id makes the client the same device throughout a test.
    APIManager::hooks().udid = [] { return std::string("0123456789abcdef0123456789abcdef"); };
    APIManager::hooks().connectionLost = [this] { ++connectionLost; };
    engine::HttpClient& http = engine::InstallHttp(eng);
    std::string error;
    if (certs) {
      // Without this authority the client would refuse the server's certificate, and every HTTPS
      // request would fail.
      ASSERT_TRUE(http.AddCaFile(certs->Ca(), error)) << error;
    }
    auto* obj = eng.Scenes().ActiveScene()->CreateObject("APIManager");
    obj->AddComponent<APIManager>([](APIManager& m) { m._IsPersistent = true; });
    recorder = eng.Scenes().ActiveScene()->CreateObject("Recorder")->AddComponent<BusRecorder>();
    recorder->journal = &journal;
    // One frame passes before a test uses APIManager::Instance.
    eng.Step(1.0f / 60.0f);
  }
  void TearDown() override {
    // The hooks are static and one of them holds this fixture, so they must be gone before it is
    // destroyed.
    APIManager::ResetHooks();
    ConstantsTool::Reset();
    engine::Log::SetEcho(true);
  }
  // Finds an exact entry anywhere in the journal; order and repeats do not count.
  bool Saw(const std::string& entry) const { return std::find(journal.begin(), journal.end(), entry) != journal.end(); }

  // Members are destroyed in reverse order: the engine with its client goes before the server, and
  // the server before the directory that holds its database.
  TempStores stores;
  server::GameServer gameServer;
  engine::Engine eng;
  BusRecorder* recorder = nullptr;
  std::vector<std::string> journal;
  int connectionLost = 0;
};

TEST_P(ReferenceServerTest, StartUpChainThenAMatch) {
  EXPECT_EQ(ConstantsTool::ServerURL().rfind(GetParam() == Transport::Https ? "https://" : "http://", 0), 0u);
  APIManager& m = *APIManager::Instance;
  m.UpgradeCheck();  // the default version handling logs in when no upgrade is due
  // Configuration and history are separate requests whose replies can come in either order, so
  // both events are awaited.
  ASSERT_TRUE(StepUntil(eng, [&] { return Saw("bus:ConfigDataEnd") && Saw("bus:OnGameRecordResponce"); }))
      << "connection lost " << connectionLost;
  EXPECT_EQ(connectionLost, 0);
  EXPECT_EQ(m.state, APIState::config);
  EXPECT_FALSE(PlayerInfo::PlayerAuth().empty());
  EXPECT_GT(m.PlayerData().PlayerID(), 0);
  ASSERT_TRUE(m.ConfigMgr().ConfigData());
  ASSERT_FALSE(m.ConfigMgr().ConfigData()->room.empty());

  // Match in the first gold room the player can pay for.
  std::shared_ptr<RoomItem> room;
  for (auto& r : m.ConfigMgr().ConfigData()->room)
    if (r.fee_currency != "money" && r.fee_amount <= GameData::Gold() && r.id != 1) {
      room = m.ConfigMgr().GetRoomItem(r.id);
      break;
    }
  ASSERT_TRUE(room) << "no affordable room";
  // The room is made current first, because RequestMatchBegin ignores its id argument.
  m.PlayerData().SetCurrentMatchRoomID(room->id);
  int failures = 0;
  m.RequestMatchBegin(room->id, room->ToJson().dump())->AddFailedHandler([&](int64_t code, const std::string& text) {
    // The counter ends the wait below at once, so a refused match does not run into the time
    // limit.
    ++failures;
    ADD_FAILURE() << code << " " << text;
  });
  ASSERT_TRUE(StepUntil(eng, [&] { return m.Game_State() == GameState::MatchEnd || failures > 0; }));
  ASSERT_TRUE(m.PlayerData().MatchInfoData());
  ASSERT_TRUE(m.PlayerData().MatchInfoData()->mine);
  EXPECT_GT(m.PlayerData().CurrentGameID(), 0);
  EXPECT_TRUE(Saw("bus:OnMatchInfoResponce"));
}

// The deposit page comes from the same server, over the same transport as the request for it.
TEST_P(ReferenceServerTest, DepositPageIsServedOverTheSameTransport) {
  APIManager& m = *APIManager::Instance;
  m.UpgradeCheck();
  ASSERT_TRUE(StepUntil(eng, [&] { return Saw("bus:ConfigDataEnd"); })) << "connection lost " << connectionLost;
  std::string url;
  auto r = m.RequestPaypalDeposit(10);
  // A reply without a url leaves the string empty, and the wait below then fails.
  r->AddSuccessedHandler([&](const nlohmann::ordered_json& data) { url = data.value("url", ""); });
  r->AddFailedHandler([&](int64_t code, const std::string& text) { ADD_FAILURE() << code << " " << text; });
  ASSERT_TRUE(StepUntil(eng, [&] { return !url.empty(); }));
  const std::string scheme = GetParam() == Transport::Https ? "https://" : "http://";
  EXPECT_EQ(url.rfind(scheme, 0), 0u) << url;
  // The page is fetched directly through the HTTP client, as a browser would, without the
  // manager's signed parameters.
  engine::HttpRequest page;
  page.url = url;
  page.timeoutSeconds = 10;
  std::optional<engine::HttpResponse> got;
  engine::HttpClient::Find()->Send(page, [&](const engine::HttpResponse& res) { got = res; });
  ASSERT_TRUE(StepUntil(eng, [&] { return got.has_value(); }));
  EXPECT_FALSE(got->Failed()) << got->error;
  EXPECT_NE(got->body.find("<title>"), std::string::npos);
}

TEST_P(ReferenceServerTest, TamperedSigningKeyIsRejected) {
  // Changes the key on the client only; the server goes on checking with its own.
  ConstantsTool::Apply(nlohmann::ordered_json{{"auth_key", "00000000000000000000000000000000"}});
  std::vector<int64_t> codes;
  // Built by hand so that the default version handling does not start a login.
  auto r = APIManager::Instance->CreateRequest("upgrade/check", "get");
  r->SetUseAuth(false);
  r->AddFailedHandler([&](int64_t code, const std::string&) { codes.push_back(code); });
  // Success is noted as 0, the one value the final check refuses.
  r->AddSuccessedHandler([&](const nlohmann::ordered_json&) { codes.push_back(0); });
  r->Send(10);
  ASSERT_TRUE(StepUntil(eng, [&] { return !codes.empty() || connectionLost > 0; }));
  // An empty list is accepted because the wait may also end through connectionLost, which counts
  // as a rejection too.
  EXPECT_TRUE(codes.empty() || codes[0] != 0) << "a forged signature was accepted";
}

INSTANTIATE_TEST_SUITE_P(Transports, ReferenceServerTest, ::testing::Values(Transport::Plain, Transport::Https),
                         [](const auto& info) { return info.param == Transport::Https ? "Https" : "Plain"; });

}  // namespace
}  // namespace bd::test
