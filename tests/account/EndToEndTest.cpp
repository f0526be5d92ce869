// The wallet and account screens against the reference server in this process, through their
// buttons and fields: a guest deposits $10 through the sandbox checkout, tries the card form,
// binds an e-mail; a second run on an empty data folder signs in with it (a wrong password
// first) and finds the balance. Afterwards no file either run wrote holds a secret in the clear.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>


#include "GameServer.h"
#include "account/AccountLinks.h"
#include "engine/platform/AppEvents.h"
#include "http/HttpLib.h"
#include "net/ConstantsTool.h"
#include "account/AccountUI.h"
#include "account/InputUserInfo.h"
#include "competition/MainMenu.h"
#include "competition/MatchingUI.h"
#include "competition/TopPanelUI.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "scenes/CompetitionPanelBuilder.h"
#include "account/LobbyMenuUI.h"
#include "e2e/ClientProcess.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/WebViewDesktop.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"
#include "sdk/FireBaseTool.h"
#include "util/GameTool.h"
#include "wallet/MoneyDepositUI.h"
#include "wallet/WalletTestSupport.h"
#include "wallet/WebViewPanel.h"
#include "support/FreshDir.h"

namespace bd::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kEmail = "knife.bot@example.com";
constexpr const char* kPassword = "Blade-Duel-2026!";
constexpr const char* kCardNumber = "4000056655665556";
constexpr const char* kCvc = "739";


// Where in the files `secret` appears as it is (digit-only secrets as a whole word, so time
// stamps, hex digests and signatures that happen to contain the digits do not count).
// `only`, when given, picks the files looked at by name.
std::vector<std::string> Leaks(const fs::path& root, const std::string& secret,
                               const std::function<bool(const std::string&)>& only = nullptr) {
  std::vector<std::string> found;
  const bool digits = secret.find_first_not_of("0123456789") == std::string::npos;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    if (only && !only(entry.path().filename().string())) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    for (size_t at = content.find(secret); at != std::string::npos; at = content.find(secret, at + 1)) {
      const bool before = at > 0 && std::isalnum(static_cast<unsigned char>(content[at - 1]));
      const size_t end = at + secret.size();
      const bool after = end < content.size() && std::isalnum(static_cast<unsigned char>(content[end]));
      if (digits && (before || after)) continue;
      found.push_back(entry.path().filename().string() + " @" + std::to_string(at));
    }
  }
  return found;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    base = bd::test::FreshDir("bd_e2e_");
    server::ServerOptions o;
    o.port = 0;
    o.dbPath = (base / "server.db").string();
    o.quiet = true;
    o.configOverrides = nlohmann::json::parse(R"({"accounts":{"pwhash_opslimit":1,"pwhash_memlimit":8192},"payments":{"sandbox_checkout":true}})");
    ASSERT_TRUE(gameServer.Start(o)) << gameServer.LastError();
    FireBaseTool::isAvailable = true;  // analytics events go to the data folder's journal
  }
  void TearDown() override {
    FireBaseTool::isAvailable = false;
    engine::UrlOpener::SetSystemOpen(false);
    gameServer.Stop();
    // BD_KEEP_E2E keeps both data folders for a look at what the runs wrote.
    if (!std::getenv("BD_KEEP_E2E")) fs::remove_all(base);
    engine::Log::SetEcho(true);
  }

  template <class T>
  T* Find(engine::Component* panel, const std::string& path) {
    return FindUnder<T>(panel, path);
  }

  // The shop's $10 deposit through the sandbox page: "Pay", the success message.
  void DepositTen(ClientRig& rig) {
    std::optional<ChargeItem> ten;
    for (const auto& c : rig.Api().ConfigMgr().ConfigData()->charge)
      if (c.amount == 10) ten = c;
    ASSERT_TRUE(ten) << "the server offers a $10 deposit";
    MoneyDepositUI* deposit = rig.Panel<MoneyDepositUI>();
    deposit->OpenUI(*ten);
    rig.Run(0.7f);
    ASSERT_TRUE(Find<engine::Button>(deposit, "paypal_btn")->Click());
    auto* view = dynamic_cast<engine::WebViewDesktop*>(deposit->panel_webview->webView());
    ASSERT_TRUE(rig.Until([&] { return view->isShowing() && view->ChoiceButton("Pay"); }));
    EXPECT_EQ(view->page().title, "Bladeduel sandbox checkout");
    ASSERT_TRUE(view->ChoiceButton("Pay")->Click());
    EXPECT_EQ(TakeMessage(rig), "PAYMENT SUCCESSFUL");
    EXPECT_FALSE(deposit->IsOpen);
  }
  // The card form, the player asking to keep the card: kept in secure storage, ends failed.
  void TryTheCard(ClientRig& rig) {
    MoneyDepositUI* deposit = rig.Panel<MoneyDepositUI>();
    deposit->OpenUI(rig.Api().ConfigMgr().ConfigData()->charge.front());
    rig.Run(0.7f);
    ASSERT_TRUE(Find<engine::Button>(deposit, "card_btn")->Click());
    ASSERT_FALSE(deposit->tgl_save_card->isOn());
    ASSERT_TRUE(deposit->tgl_save_card->Click()) << "the player asks to keep the card";
    TypeInto(deposit->input_card_number, kCardNumber);
    TypeInto(deposit->input_expiration, "0731", false);
    TypeInto(deposit->input_cvc, kCvc);
    TypeInto(deposit->input_postal_code, "94103");
    ASSERT_TRUE(deposit->btn_submit->Click());
    EXPECT_EQ(TakeMessage(rig), "PAYMENT FAILED, PLEASE CHECK THE INFO");
    EXPECT_EQ(PlayerInfo::CreditCardNumber(), kCardNumber);
    deposit->CloseUI();
    deposit->CloseUI();
    rig.Run(0.7f);
  }
  // Binds the e-mail to the guest through the side menu.
  void BindEmail(ClientRig& rig, EventLog& events) {
    AccountUI* account = AccountFromMenu(rig, true, kEmail, kPassword);
    ASSERT_TRUE(account->btn_submit->interactable());
    ASSERT_TRUE(account->btn_submit->Click());
    EXPECT_TRUE(account->obj_loading_mask->activeSelf());
    ASSERT_TRUE(rig.Until([&] { return events.Count("account", {{"action", "bind_email"}, {"result", "ok"}}) == 1; }));
    rig.Run(0.7f);
    EXPECT_FALSE(account->IsOpen);
    EXPECT_FALSE(account->obj_loading_mask->activeSelf());
    EXPECT_EQ(rig.Api().PlayerData().PlayerEmail(), kEmail);
  }

  fs::path base;
  server::GameServer gameServer;
};

// The menu's terms and privacy links lead to pages the game server in use serves: with the
// shipped settings and the embedded server's address, nothing points at a port nobody listens on.
TEST_F(EndToEndTest, TermsAndPrivacyLinksOpenPagesOfTheServerInUse) {
  ConstantsTool::Reset();
  ASSERT_TRUE(ConstantsTool::Load());
  ConstantsTool::SetServerURL(gameServer.ApiBaseUrl());
  engine::UrlOpener::SetSystemOpen(false);
  std::vector<std::string> urls;
  const int sub = engine::AppEvents::Subscribe([&urls](const Json& e) {
    if (e.value("event", "") == "open_url") urls.push_back(e.value("url", ""));
  });
  AccountLinks::OpenTermsOfService();
  AccountLinks::OpenPrivacy();
  engine::AppEvents::Unsubscribe(sub);
  ASSERT_EQ(urls.size(), 2u);
  const std::string origin = "http://127.0.0.1:" + std::to_string(gameServer.Port());
  const std::pair<std::string, std::string> expected[] = {{origin + "/tos.html", "Terms of Service"},
                                                          {origin + "/pp.html", "Privacy Policy"}};
  httplib::Client cli(origin);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(urls[i], expected[i].first);
    auto r = cli.Get(urls[i].substr(origin.size()));
    ASSERT_TRUE(r) << urls[i];
    EXPECT_EQ(r->status, 200) << urls[i];
    EXPECT_NE(r->body.find(expected[i].second), std::string::npos) << urls[i];
  }
  ConstantsTool::Reset();
}

// A new guest (the log-in reply's guide flag) is welcomed on the home screen and led to the
// name and head entry and from there into matching for the tutorial room; the side menu opens
// the same entry later to change name and head, which the top bar shows at once.
TEST_F(EndToEndTest, ANewPlayerIsGuidedIntoTheTutorialAndCanRenameLater) {
  DataFolder folder(base / "guide");
  ClientRig rig(gameServer.ApiBaseUrl(), [](engine::Transform* panels) {
    CompetitionPanelBuilder::HomeScreen(panels);
    CompetitionPanelBuilder::TopPanel(panels);
    CompetitionPanelBuilder::Lobby(panels);
    CompetitionPanelBuilder::Matching(panels);
    CompetitionPanelBuilder::GameGuide(panels);
  });
  ASSERT_TRUE(rig.StartUp()) << "connection lost " << rig.connectionLost;
  ASSERT_TRUE(rig.Api().PlayerData().IsNewPlayerGuide()) << "the server's new guest has the guide due";
  // The home scene comes after the log-in, as in the app.
  ASSERT_TRUE(rig.eng.Scenes().LoadScene("HomeScene"));
  rig.Frames(2);
  MainMenu* homeScreen = rig.eng.Scenes().ActiveScene()->FindObjectOfType<MainMenu>();
  ASSERT_NE(homeScreen, nullptr);
  engine::GameObject* guide = homeScreen->guideCanvas;
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(guide->activeInHierarchy()) << "the welcome shows for a new player";
  auto* start = guide->transform()->Find("btn_guide")->gameObject()->GetComponent<engine::Button>();
  ASSERT_TRUE(start->Click());
  EXPECT_FALSE(guide->activeInHierarchy());
  auto* profile = rig.Panel<InputUserInfo>();
  rig.Run(0.7f);
  ASSERT_TRUE(profile->IsOpen);
  EXPECT_FALSE(profile->Editing());
  // Escape there goes back to the welcome, not to a home screen without the way on.
  UIManager::Instance->OnBackKey();
  rig.Run(0.7f);
  EXPECT_FALSE(profile->IsOpen);
  ASSERT_TRUE(guide->activeInHierarchy());
  ASSERT_TRUE(start->Click());
  rig.Run(0.7f);
  ASSERT_TRUE(profile->IsOpen);
  profile->input_user_name->SetText("Rookie Ann");
  ASSERT_TRUE(Find<engine::Button>(profile, "start_btn")->Click());
  rig.Run(0.7f);
  MatchingUI* matching = rig.Panel<MatchingUI>();
  EXPECT_TRUE(matching->IsOpen);
  ASSERT_NE(matching->roomItem, nullptr);
  EXPECT_EQ(matching->roomItem->id, InputUserInfo::kTutorialRoomId);
  EXPECT_EQ(rig.Api().PlayerData().PlayerNick(), "Rookie Ann");
  matching->CloseUI();

  // Later, from the side menu: a new name, and the top bar follows.
  rig.Until([&] { return rig.Api().listAPIRequest.empty(); });
  LobbyMenuUI* menu = rig.Panel<LobbyMenuUI>();
  menu->OpenUI();
  rig.Run(0.7f);
  ASSERT_TRUE(Find<engine::Button>(menu, "obj_Menu/profile_btn")->Click());
  rig.Run(0.7f);
  ASSERT_TRUE(profile->IsOpen);
  EXPECT_TRUE(profile->Editing());
  EXPECT_EQ(profile->input_user_name->text(), "Rookie Ann");
  EXPECT_FALSE(Find<engine::Button>(profile, "login_btn")->gameObject()->activeInHierarchy());
  profile->input_user_name->SetText("Blade Ann");
  ASSERT_TRUE(Find<engine::Button>(profile, "start_btn")->Click());
  rig.Run(0.7f);
  EXPECT_FALSE(profile->IsOpen);
  EXPECT_FALSE(matching->IsOpen) << "saving opens no match";
  auto* topName = Find<engine::Text>(rig.Panel<TopPanelUI>(), "PlayerInfo/user_name");
  EXPECT_EQ(topName->text(), "Blade Ann");
  // The server took it: the next log-in answers the new name (sent a few seconds on, so the
  // server does not take it for a retry of the first log-in and answer that again).
  ASSERT_TRUE(rig.Until([&] { return rig.Api().listAPIRequest.empty(); }));
  const int64_t later = rig.Api().LocalTimestamp() + 5;
  APIManager::hooks().timestamp = [later] { return later; };
  rig.Api().Login();
  ASSERT_TRUE(rig.Until([&] { return rig.Api().listAPIRequest.empty(); }));
  EXPECT_EQ(rig.Api().PlayerData().PlayerNick(), "Blade Ann");

  // Once the guide is done the welcome stays away.
  rig.Api().UserGuideCommit();
  ASSERT_TRUE(rig.Until([&] { return !rig.Api().PlayerData().IsNewPlayerGuide(); }));
  ASSERT_TRUE(rig.eng.Scenes().LoadScene("HomeScene"));
  rig.Frames(2);
  homeScreen = rig.eng.Scenes().ActiveScene()->FindObjectOfType<MainMenu>();
  ASSERT_NE(homeScreen, nullptr);
  EXPECT_FALSE(homeScreen->guideCanvas->activeInHierarchy());
}

// Every head picture the name and head entry can draw is one the server takes: a head it refused
// would show on this device and nowhere else.
TEST_F(EndToEndTest, EveryHeadTheClientOffersIsAcceptedByTheServer) {
  DataFolder folder(base / "heads");
  ClientRig rig(gameServer.ApiBaseUrl());
  ASSERT_TRUE(rig.StartUp()) << "connection lost " << rig.connectionLost;
  const int count = static_cast<int>(UIManager::Instance->head_sprites.size());
  ASSERT_GT(count, 1);
  int accepted = 0, answered = 0;
  for (int i = 0; i < count; ++i) {
    auto r = rig.Api().RequestChangeHead(i);
    r->AddSuccessedHandler([&](const APIManager::Json& data) {
      ++answered;
      if (data.value("head_index", -1) == i) ++accepted;
    });
    r->AddFailedHandler([&](int64_t, const std::string&) { ++answered; });
    ASSERT_TRUE(rig.Until([&] { return answered == i + 1; })) << "head " << i;
  }
  EXPECT_EQ(accepted, count);
}

TEST_F(EndToEndTest, DepositBindRestartAndSignIn) {
  std::string tokenFirst, tokenSecond, digest = GameTool::EncryptString(kPassword);
  {
    DataFolder folder(base / "run1");
    EventLog events;
    ClientRig rig(gameServer.ApiBaseUrl());
    ASSERT_TRUE(rig.StartUp()) << "connection lost " << rig.connectionLost;
    const float before = GameData::Money();
    MoneyDepositUI* deposit = rig.Panel<MoneyDepositUI>();

    ASSERT_NO_FATAL_FAILURE(DepositTen(rig));
    EXPECT_FLOAT_EQ(GameData::Money(), before + 10);
    // Nothing more arrives for that bill, however long we wait or whatever the page does.
    deposit->OnWebviewClosed();
    rig.Run(2);
    EXPECT_FLOAT_EQ(GameData::Money(), before + 10);
    EXPECT_EQ(events.Count("deposit", {{"result", "succeeded"}}), 1);
    EXPECT_EQ(rig.OpenMessage(), "");

    // The card form keeps the card in secure storage and ends failed; nothing is charged.
    ASSERT_NO_FATAL_FAILURE(TryTheCard(rig));
    EXPECT_FLOAT_EQ(GameData::Money(), before + 10);

    ASSERT_NO_FATAL_FAILURE(BindEmail(rig, events));
    EXPECT_EQ(PlayerInfo::PlayerUserName(), kEmail);
    EXPECT_EQ(PlayerInfo::PlayerPassword(), digest);
    tokenFirst = PlayerInfo::PlayerAuth();
    ASSERT_EQ(tokenFirst.size(), 64u);
  }
  {
    // The same device, an empty data folder: a new guest, then the account by e-mail.
    DataFolder folder(base / "run2");
    EventLog events;
    ClientRig rig(gameServer.ApiBaseUrl());
    ASSERT_TRUE(rig.StartUp());
    EXPECT_FLOAT_EQ(GameData::Money(), 0) << "a bound account is not reached by the device id";

    AccountUI* account = AccountFromMenu(rig, false, kEmail, "not-the-password");
    ASSERT_EQ(account->mode(), AccountUIType::LogIn);
    ASSERT_TRUE(account->btn_login->Click());
    EXPECT_EQ(TakeMessage(rig), "EMAIL OR PASSWORD ERROR");
    EXPECT_TRUE(account->IsOpen) << "the panel stays with its fields";
    EXPECT_FALSE(account->obj_loading_mask->activeSelf());
    EXPECT_EQ(PlayerInfo::PlayerUserName(), "") << "refused credentials are not kept for the next start";
    EXPECT_EQ(account->input_account->text(), kEmail);

    account->input_password->SetText("");
    TypeInto(account->input_password, kPassword);
    const int builds = rig.homeBuilds;
    ASSERT_TRUE(account->btn_login->Click());
    ASSERT_TRUE(rig.Until([&] { return rig.homeBuilds > builds; })) << "the home scene is loaded anew";
    rig.Run(0.5f);
    EXPECT_FLOAT_EQ(GameData::Money(), 10);
    EXPECT_EQ(rig.Api().PlayerData().PlayerEmail(), kEmail);
    EXPECT_EQ(PlayerInfo::PlayerUserName(), kEmail);
    EXPECT_FALSE(rig.Panel<AccountUI>()->IsOpen);
    tokenSecond = PlayerInfo::PlayerAuth();
    ASSERT_EQ(tokenSecond.size(), 64u);
    EXPECT_NE(tokenSecond, tokenFirst);
  }

  // Every file of both data folders, the logs and the analytics journal included.
  ASSERT_TRUE(fs::exists(base / "run1" / "log.txt"));
  ASSERT_TRUE(fs::exists(base / "run1" / "analytics.jsonl"));
  for (const std::string& secret : {std::string(kCardNumber), std::string(kCvc), std::string(kPassword), digest,
                                    tokenFirst, tokenSecond}) {
    for (const char* run : {"run1", "run2"})
      EXPECT_EQ(Leaks(base / run, secret), std::vector<std::string>{}) << run << " holds a secret in the clear";
  }
  // The flows did leave their traces, so the search looked at real files: the analytics journal,
  // the log and the plain player record (the e-mail is no secret).
  EXPECT_FALSE(Leaks(base / "run1", "Iap_").empty());
  EXPECT_FALSE(Leaks(base / "run2", kEmail).empty());
  EXPECT_FALSE(Leaks(base / "run1", "paypal").empty());
}

bool IsServerFile(const std::string& name) { return name.rfind("server.db", 0) == 0; }

// A whole run on one device: log-in, a match played by the app's bot against its embedded
// server, then a deposit, the card form and an e-mail bound on the same data folder and server
// database. Afterwards every file there (preference store, key, log, analytics lines, the
// server's database and its journal files) is searched for each secret.
TEST_F(EndToEndTest, NoFileOfAFullRunHoldsASecret) {
  const fs::path dir = base / "device";
  {
    ClientProcess bot({"--headless", "--bot", "--json", "--matches", "1", "--time-scale", "8", "--room", "2",
                       "--data-dir", dir.string()});
    ASSERT_TRUE(bot.Started());
    ASSERT_EQ(bot.Wait(std::chrono::seconds(240)), 0);
    ASSERT_FALSE(bot.Events("settlement").empty()) << "the match was played";
  }
  std::vector<std::string> secrets{kCardNumber, kCvc, kPassword, GameTool::EncryptString(kPassword)};
  {
    server::GameServer embedded;
    server::ServerOptions o;
    o.dbPath = (dir / "server.db").string();
    o.quiet = true;
    o.configOverrides = {{"payments", {{"sandbox_checkout", true}}}};  // as the embedded server has it
    ASSERT_TRUE(embedded.Start(o)) << embedded.LastError();
    DataFolder folder(dir, /*fresh=*/false);
    secrets.push_back(PlayerInfo::PlayerAuth());  // the bot's log-in
    ASSERT_EQ(secrets.back().size(), 64u);
    EventLog events;
    ClientRig rig(embedded.ApiBaseUrl(), nullptr, engine::DeviceId::Get());
    ASSERT_TRUE(rig.StartUp());
    secrets.push_back(PlayerInfo::PlayerAuth());
    ASSERT_NO_FATAL_FAILURE(DepositTen(rig));
    ASSERT_NO_FATAL_FAILURE(TryTheCard(rig));
    ASSERT_NO_FATAL_FAILURE(BindEmail(rig, events));
    secrets.push_back(PlayerInfo::PlayerAuth());
    folder.Close();
    embedded.Stop();
  }
  for (const char* written : {"log.txt", "analytics.jsonl", "prefs.db", "secure.key", "server.db"})
    ASSERT_TRUE(fs::exists(dir / written)) << written;

  for (const std::string& secret : secrets) {
    EXPECT_EQ(Leaks(dir, secret, [](const std::string& n) { return !IsServerFile(n); }), std::vector<std::string>{})
        << "the client's files hold a secret in the clear";
    EXPECT_EQ(Leaks(dir, secret, IsServerFile), std::vector<std::string>{})
        << "the server's files hold a secret in the clear";
  }
  // The runs left their traces, so the search looked at real files.
  EXPECT_FALSE(Leaks(dir, "Iap_").empty());
  EXPECT_FALSE(Leaks(dir, "game/match/begin").empty());
  EXPECT_FALSE(Leaks(dir, kEmail, IsServerFile).empty());
}

TEST_F(EndToEndTest, UsedEmailCannotBeBoundTwice) {
  {
    DataFolder folder(base / "first");
    ClientRig rig(gameServer.ApiBaseUrl());
    ASSERT_TRUE(rig.StartUp());
    AccountUI* account = AccountFromMenu(rig, true, kEmail, kPassword);
    ASSERT_TRUE(account->btn_submit->Click());
    ASSERT_TRUE(rig.Until([&] { return !account->IsOpen; }));
  }
  DataFolder folder(base / "second");
  ClientRig rig(gameServer.ApiBaseUrl(), nullptr, "fedcba9876543210fedcba9876543210");
  ASSERT_TRUE(rig.StartUp());
  AccountUI* account = AccountFromMenu(rig, true, kEmail, "another-password");
  ASSERT_TRUE(account->btn_submit->Click());
  EXPECT_EQ(TakeMessage(rig), "EMAIL HAS BEEN USED");
  EXPECT_EQ(PlayerInfo::PlayerUserName(), "");
  EXPECT_EQ(rig.Api().PlayerData().PlayerEmail(), "");
}

}  // namespace
}  // namespace bd::test
