// The whole start-up over loopback: the loading scene as built for the app, the game-server
// client talking to a recording server, the bar following the three replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "net/NetTestSupport.h"
#include "scenes/LoadingSceneBuilder.h"
#include "startup/LoadManager.h"
#include "startup/StartupWiring.h"
#include "support/CountingTlsServer.h"
#include "support/TestCertificates.h"
#include "ui/ConnectionLostUI.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace bd::test {
namespace {

// The guest log-in reply for every test that gets that far. Its user_id of 7 is what the first
// test reads back from the player data at the end.
constexpr const char* kLogin =
    R"({"code":0,"data":{"user_id":7,"authorization":"tok-7","name":"Ann","email":"","head_index":2,)"
    R"("show_guide":0,"balance":{"money":1.5,"chips":300}},"time":1767225600})";

// Runs fn once from within a frame's Update, so a button click happens during an engine step, as a
// real tap would, and not between two steps.
struct CallOnce : engine::Component {
  std::function<void()> fn;
  void Update() override {
    // fn is moved out before the call. A moved-from std::function is in an unspecified state, so
    // the assignment below is what makes later frames find it empty.
    if (auto f = std::move(fn)) f();
    fn = nullptr;
  }
};

class StartupChainTest : public ClientFixture {
 protected:
  // The loading scene is the app's own, while the home scene only counts its builds. The wiring
  // and the scene names must be in place before a test calls LoadScene, because loading the scene
  // sets the chain going.
  void SetUp() override {
    ClientFixture::SetUp();
    StartupWiring::Install();
    UIManager::SetSdkInit([] {});
    eng.Scenes().Register("LoadingScene", [](engine::Scene& s) { LoadingSceneBuilder::Build(s); });
    eng.Scenes().Register("HomeScene", [this](engine::Scene&) { ++homeBuilds; });
  }
  // These hooks are static and outlive the test's engine, so they are emptied before the base
  // class takes the rest down; the next test then starts without them.
  void TearDown() override {
    UIManager::SetSdkInit(nullptr);
    ServerPlayerData::headChanged = nullptr;
    ServerPlayerData::nickChanged = nullptr;
    ClientFixture::TearDown();
  }
  // upgradeData is raw JSON and becomes the whole data member: {"upgrade":0} is sent as
  // {"code":0,"data":{"upgrade":0}}. Paths not named here get success with an empty list, which is
  // enough for the records request.
  void Reply(const std::string& upgradeData) {
    // The handler stays installed after Reply returns, so it keeps its own copy of the string.
    server.SetReply([upgradeData](const Seen& s, httplib::Response& res) {
      std::string body = R"({"code":0,"data":[]})";
      if (s.path == "/api/upgrade/check") body = R"({"code":0,"data":)" + upgradeData + "}";
      else if (s.path == "/api/user/guest") body = kLogin;
      else if (s.path == "/api/configs") body = R"({"code":0,"data":{"charge":[],"room":[]}})";
      res.set_content(body, "application/json");
    });
  }
  // Looked up afresh on each call, since the controller belongs to the loading scene: the result
  // is null once the home scene is active, and a pointer kept across a scene change would dangle.
  LoadManager* Controller() {
    engine::Scene* s = eng.Scenes().ActiveScene();
    return s ? s->FindObjectOfType<LoadManager>() : nullptr;
  }
  // The connection-lost panel once it is open; null when it did not open.
  ConnectionLostUI* WaitForConnectionLost() {
    ConnectionLostUI* lost = nullptr;
    const bool open = Run([&] {
      // The manager exists only after the scene is built, so both it and the panel are looked up
      // again on each poll.
      lost = UIManager::Instance ? UIManager::Instance->GetSubPanel<ConnectionLostUI>() : nullptr;
      return lost && lost->IsOpen;
    });
    // The panel may exist without being open, so lost alone would not tell that the wait failed.
    return open ? lost : nullptr;
  }
  // Request paths in the order in which the server recorded them.
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (auto& s : server.Requests()) out.push_back(s.path);
    return out;
  }
  int homeBuilds = 0;
};

TEST_F(StartupChainTest, VersionCheckLoginAndConfigurationFillTheBarAndOpenTheHomeScene) {
  Reply(R"({"upgrade":0,"url":"","version":"1.0.0"})");
  ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
  std::vector<int> levels;
  ASSERT_TRUE(Run([&] {
    // A level is noted only when it differs from the last one, so many polls at 30 leave a single
    // 30. Polls that find no controller are skipped.
    if (LoadManager* m = Controller(); m && (levels.empty() || levels.back() != m->FillCount))
      levels.push_back(m->FillCount);
    return homeBuilds == 1;
  }));
  EXPECT_EQ(levels, (std::vector<int>{0, 30, 60, 100}));
  auto paths = Paths();
  // Guards the two indexed reads and the begin() + 2 below, which would run past the end of a
  // shorter list.
  ASSERT_GE(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/api/upgrade/check");
  EXPECT_EQ(paths[1], "/api/user/guest");
  // The login reply sends the configuration and the records together on two connections, so the
  // server may see them in either order.
  std::vector<std::string> afterLogin(paths.begin() + 2, paths.end());
  EXPECT_NE(std::find(afterLogin.begin(), afterLogin.end(), "/api/configs"), afterLogin.end());
  EXPECT_NE(std::find(afterLogin.begin(), afterLogin.end(), "/api/game/history"), afterLogin.end());
  EXPECT_EQ(eng.Scenes().ActiveScene()->name(), "HomeScene");
  ASSERT_NE(APIManager::Instance, nullptr);  // the client survived the scene change
  EXPECT_EQ(APIManager::Instance->PlayerData().PlayerID(), 7);
}

// The first frame waits for nothing it does not show: the music is only made when a real sound
// device plays it, and the head pictures only when a panel draws them.
TEST_F(StartupChainTest, TheLoadingSceneNeitherSynthesisesMusicNorPaintsHeadsUpFront) {
  // An upgrade value of 2 holds the chain at the version check, so the loading scene is still the
  // active one when it is inspected.
  Reply(R"({"upgrade":2,"url":"https://example.invalid/app","version":"9.0.0"})");
  ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
  Settle(10);
  ASSERT_NE(SoundManager::instance, nullptr);
  ASSERT_NE(SoundManager::instance->Music.audioClip, nullptr);
  // The length is known although the samples have not been made yet.
  EXPECT_GT(SoundManager::instance->Music.audioClip->length(), 1.0f);
  EXPECT_FALSE(SoundManager::instance->Music.audioClip->ready());
  EXPECT_FALSE(SoundManager::instance->Music.audioInGame->ready());
  ASSERT_NE(UIManager::Instance, nullptr);
  ASSERT_FALSE(UIManager::Instance->head_sprites.empty());
  for (const auto& head : UIManager::Instance->head_sprites) EXPECT_FALSE(head->picture()->painted());
}

TEST_F(StartupChainTest, ForcedUpgradeStopsTheBarAtThirtyWithoutALogin) {
  Reply(R"({"upgrade":2,"url":"https://example.invalid/app","version":"9.0.0"})");
  ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
  // Waits for the shown points, not just the target, so the bar has really come to rest at 30
  // before the quiet period starts.
  ASSERT_TRUE(Run([&] { return Controller() && Controller()->CurrentFillCount == 30; }));
  Settle(120);
  EXPECT_EQ(Controller()->FillCount, 30);
  // Comparing the whole list proves both that the check was sent once and that no log-in followed
  // it.
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/api/upgrade/check"}));
  EXPECT_EQ(homeBuilds, 0);
}

TEST_F(StartupChainTest, MaintenanceShowsConnectionLostAndItsButtonRunsTheChainAgain) {
  // Each path gets this answer, so the chain ends at the version check and the bar earns no
  // points.
  server.ReplyWith(R"({"code":1,"data":{}})");
  ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
  ConnectionLostUI* lost = WaitForConnectionLost();
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(Controller()->FillCount, 0);

  Reply(R"({"upgrade":0})");
  // The new replies are set and the record is emptied before the click; otherwise paths[0] below
  // would be the request of the first, failed run.
  server.ClearSeen();
  auto* retry = lost->transform()->Find("btn_confirm")->gameObject()->GetComponent<engine::Button>();
  eng.Scenes().ActiveScene()->CreateObject("tap")->AddComponent<CallOnce>()->fn = [retry] { retry->Click(); };
  ASSERT_TRUE(Run([&] { return homeBuilds == 1; }));
  auto paths = Paths();
  ASSERT_GE(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/api/upgrade/check");
}

// A refused step no longer leaves the bar standing without a word: the panel says what went
// wrong and its retry runs the chain again, which then reaches the home scene.
TEST_F(StartupChainTest, ARefusedStepSaysWhatWentWrongAndRetries) {
  // One step is refused with code while the others succeed. says is a part of the text the panel
  // must show, and barStopsAt is the sum earned by the steps before: 0 at the version check, 30 at
  // the log-in, 60 at the configuration.
  struct Case {
    const char* refusedPath;
    int code;
    const char* says;
    int barStopsAt;
  };
  const Case cases[] = {
      {"/api/upgrade/check", 1002, "check your device's date and time", 0},
      {"/api/user/guest", 1001, "this version cannot reach the server", 30},
      {"/api/configs", 1002, "check your device's date and time", 60},
      {"/api/user/guest", 1500, "code 1500", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.refusedPath) + " " + std::to_string(c.code));
    // The cases share one engine and one server, so the count of the previous case has to go.
    homeBuilds = 0;
    // The handler runs on the server's thread while the test changes the flag, hence the atomic.
    // Shared ownership keeps it alive for as long as the handler is installed, even after this
    // round of the loop ends.
    auto refuse = std::make_shared<std::atomic<bool>>(true);
    server.SetReply([refuse, c](const Seen& s, httplib::Response& res) {
      std::string body = R"({"code":0,"data":[]})";
      // For the first case this sends {"code":1002,"message":"no"}. The flag is read on each
      // request, so clearing it later changes the answers without installing a new handler.
      if (*refuse && s.path == c.refusedPath) body = R"({"code":)" + std::to_string(c.code) + R"(,"message":"no"})";
      else if (s.path == "/api/upgrade/check") body = R"({"code":0,"data":{"upgrade":0}})";
      else if (s.path == "/api/user/guest") body = kLogin;
      else if (s.path == "/api/configs") body = R"({"code":0,"data":{"charge":[],"room":[]}})";
      res.set_content(body, "application/json");
    });
    ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
    ConnectionLostUI* panel = nullptr;
    ASSERT_TRUE(Run([&] {
      panel = UIManager::Instance ? UIManager::Instance->GetSubPanel<ConnectionLostUI>() : nullptr;
      return panel && panel->IsOpen;
    }));
    EXPECT_NE(panel->ContentText().find(c.says), std::string::npos) << panel->ContentText();
    // Leaves time for a step that should not have started to move the bar or open the home scene.
    Settle(30);
    EXPECT_EQ(Controller()->FillCount, c.barStopsAt);
    EXPECT_EQ(homeBuilds, 0);

    *refuse = false;
    // With the flag cleared the same handler now accepts each step, so one click must carry the
    // chain through to the home scene.
    auto* retry = panel->transform()->Find("btn_confirm")->gameObject()->GetComponent<engine::Button>();
    eng.Scenes().ActiveScene()->CreateObject("tap")->AddComponent<CallOnce>()->fn = [retry] { retry->Click(); };
    ASSERT_TRUE(Run([&] { return homeBuilds == 1; }));
  }
}

// A later plain opening (a lost connection) shows the panel's own words again.
TEST_F(StartupChainTest, TheRefusalTextDoesNotStickToTheConnectionLostPanel) {
  server.ReplyWith(R"({"code":1002,"message":"clock"})");
  ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
  ConnectionLostUI* panel = nullptr;
  ASSERT_TRUE(Run([&] {
    panel = UIManager::Instance ? UIManager::Instance->GetSubPanel<ConnectionLostUI>() : nullptr;
    return panel && panel->IsOpen;
  }));
  EXPECT_EQ(panel->TitleText(), "Check the clock");
  // The refusal's title and text belong to one opening only; a plain OpenUI after closing must
  // bring back the panel's default words.
  panel->CloseUI();
  panel->OpenUI();
  EXPECT_EQ(panel->TitleText(), "Connection lost");
  EXPECT_EQ(panel->ContentText().find("date and time"), std::string::npos);
}

// An HTTPS server whose certificate must not be trusted (for another host, expired, from an
// authority nobody trusts): the connection-lost panel, and not a single request reaches it.
class StartupRefusedCertificateTest : public StartupChainTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartupRefusedCertificateTest, ShowsConnectionLostWithoutSendingARequest) {
  const TestCertificates& certs = TestCertificates::Get();
  ASSERT_TRUE(certs.Ready()) << "the openssl command could not make test certificates";
  // The parameter names both the certificate and its key, so each run meets one kind of bad
  // certificate.
  CountingTlsServer tls(certs.Cert(GetParam()), certs.Key(GetParam()));
  ASSERT_TRUE(tls.Ready()) << tls.Error();
  // Must be set before the scene loads, because the version check goes out as part of the start-up
  // chain. The host name is the one the certificate is checked against.
  ConstantsTool::SetServerURL(tls.Url("localhost", "/api/"));
  std::string error;
  // With the test authority added to the client, an unknown issuer is not what the wrong-host and
  // expired cases are refused for.
  ASSERT_TRUE(engine::HttpClient::Find()->AddCaFile(certs.Ca(), error)) << error;

  ASSERT_TRUE(eng.Scenes().LoadScene("LoadingScene"));
  ASSERT_NE(WaitForConnectionLost(), nullptr);
  EXPECT_EQ(Controller()->FillCount, 0);
  EXPECT_EQ(homeBuilds, 0);
  EXPECT_TRUE(tls.Requests().empty()) << "a request crossed before the handshake succeeded";
  EXPECT_EQ(server.Count(), 0u);  // nor did anything go to the plain loopback server instead
}

INSTANTIATE_TEST_SUITE_P(Certificates, StartupRefusedCertificateTest,
                         ::testing::Values("wrong-host", "expired", "unknown-ca"), [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so wrong-host becomes wrong_host.
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace bd::test
