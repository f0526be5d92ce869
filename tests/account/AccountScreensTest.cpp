// The account screens without a real server: the e-mail expression and the confirm buttons, the
// profile's head draw and start, the side menu's pages and links, and the settings switches
// driving the sound manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "account/AccountLinks.h"
#include "account/AccountUI.h"
#include "account/InputUserInfo.h"
#include "account/LobbyMenuUI.h"
#include "account/SettingUI.h"
#include "competition/GameLobbyUI.h"
#include "competition/MainMenu.h"
#include "competition/MatchingUI.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Handheld.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"
#include "scenes/CompetitionPanelBuilder.h"
#include "ui/ExitConfirmUI.h"
#include "ui/PanelKit.h"
#include "ui/UIManager.h"
#include "ui/SoundManager.h"
#include "wallet/MoneyWithdrawUI.h"
#include "wallet/WalletTestSupport.h"
#include "support/ToneClip.h"

namespace bd::test {
namespace {

using Json = nlohmann::ordered_json;

TEST(AccountEmailTest, TheExpressionExamples) {
  struct Case {
    const char* text;
    bool email;
  } cases[] = {
      {"player@example.com", true},
      {"  player@example.com  ", true},  // spaces around pass (and are kept)
      {"first.middle.last@mail.example.co.uk", true},
      {"under_score-dash@a1.io", true},
      {"a@b.cd", true},
      {"a@b.abcde", true},
      {"first+tag@example.com", false},  // a plus in the local part
      {"a@b.c", false},                  // last label of one character
      {"a@b.abcdef", false},             // last label of six
      {"a@example", false},
      {"@example.com", false},
      {"a@@example.com", false},
      {".a@example.com", false},
      {"a b@example.com", false},
      {"", false},
  };
  // The text is added to the message because the rows share one check, and without it a failure
  // would not tell which row broke.
  for (const Case& c : cases) EXPECT_EQ(AccountUI::IsEmail(c.text), c.email) << c.text;
  // Long input is no address and never reaches the expression.
  EXPECT_FALSE(AccountUI::IsEmail(std::string(5000, 'a') + "@example.com"));
}

TEST(AccountLinksTest, ContactMailAndPages) {
  const std::string body = AccountLinks::ContactBody("Linux PC", "Debian GNU/Linux 12", "42");
  EXPECT_EQ(body, "Device:Linux PC\r\nSystem:Debian GNU/Linux 12\r\nID:42");
  // The mail address escapes blanks as %20 and the body's line ends as %0D%0A, while the colon and
  // the slash in "GNU/Linux" stay as they are.
  EXPECT_EQ(AccountLinks::ContactMailAddress("help@bladeduel.invalid", body),
            "mailto:help@bladeduel.invalid?subject=Hello%20Quorvex&body=Device:Linux%20PC%0D%0ASystem:Debian%20GNU/"
            "Linux%2012%0D%0AID:42");
  // Text that is already escaped must not be escaped twice: "%20" passes through unchanged, but
  // the percent sign in "%zz" starts no hex pair and becomes "%25". A character outside ASCII is
  // written byte by byte in UTF-8, so é gives %C3%A9.
  EXPECT_EQ(AccountLinks::EscapeUri("a%20b %zz \"<é>"), "a%20b%20%25zz%20%22%3C%C3%A9%3E");
  // The constants are static and outlive a test, so they are reset before use and again at the
  // end, or the host set here would reach the tests that run later.
  ConstantsTool::Reset();
  // The host ends in a slash on purpose: the page address must still have a single slash before
  // "tos.html". MenuShortcuts applies the same host without the slash and expects the same
  // address.
  ConstantsTool::Apply(Json{{"pages_host", "https://pages.example.com/"}});
  EXPECT_EQ(AccountLinks::PageAddress(AccountLinks::kTermsPath), "https://pages.example.com/tos.html");
  EXPECT_EQ(AccountLinks::PageAddress(AccountLinks::kPrivacyPath), "https://pages.example.com/pp.html");
  ConstantsTool::Reset();
}

// A home scene with the account panels, a matching panel, a sound manager on the silent audio
// back end and a loopback server that records what the client sends.
class AccountScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    // With system opening off no browser starts, yet the open_url event is still sent, and that
    // event is how these tests learn which address a link led to.
    engine::UrlOpener::SetSystemOpen(false);
    // The handler holds this fixture's pointer and writes into urls, so the subscription id is
    // kept and TearDown must unsubscribe before the fixture goes away.
    opened = engine::AppEvents::Subscribe([this](const Json& e) {
      if (e.value("event", "") == "open_url") urls.push_back(e.value("url", ""));
    });
    rig = std::make_unique<ClientRig>(server.Base(), [](engine::Transform* panels) {
      PanelKit::NewPanel<MatchingUI>(panels, "MatchingUI", LayerType::mutipleTop, CloseType::normal);
      CompetitionPanelBuilder::Lobby(panels);
    });
    // The cast to the silent back end gives the tests its records: the recent plays that Clicks()
    // counts and the voices whose volume the music checks read.
    backend = dynamic_cast<engine::NullAudioBackend*>(&engine::InstallAudio(rig->eng));
    // The values checked later are set here. The clip name "click" is what Clicks() looks for, and
    // the music volume 0.8 is what the music switch has to bring back.
    rig->eng.Scenes().ActiveScene()->CreateObject("SoundManager")->AddComponent<SoundManager>([this](SoundManager& m) {
      m.Music.audioClip = Tone("home", 4);
      m.Music.audioInGame = Tone("game", 4);
      m.Music.loop = true;
      m.Music.volume = 0.8f;
      m.Music.pitch = 1;
      m.btnSfx = Tone("click", 0.05f);
    });
    // A player logged in as a guest.
    auto login = std::make_shared<LoginResponce>();
    // Id 42 comes back as "ID:42" at the end of the menu's contact mail, and head 3 is the
    // starting point of the head draws, so changing either one changes what those tests expect.
    login->user_id = 42;
    login->name = "Player42";
    login->head_index = 3;
    login->balance = std::make_shared<BalanceData>();
    rig->Api().PlayerData().SetLoginData(login);
    // The room has id 1, which is the room the profile's start button must select for matching.
    const Json tutorial = {{"id", 1},           {"title", "Tutorial"},       {"type", 1},
                           {"fee_currency", "chips"}, {"fee_amount", 0},   {"reward_currency", "chips"},
                           {"reward_amount", {100}},  {"player_count", 2}, {"info", {{"cannotExit", 1}, {"waitingTime", 10}}}};
    rig->Api().ConfigMgr().Init(
        Json{{"charge", Json::array()}, {"not_available_states", Json::array()}, {"room", Json::array({tutorial})}});
    rig->Frames(2);
    // Building the scene may already have played sounds or vibrated. Both records are emptied
    // last, so each test counts from zero.
    backend->ClearHistory();
    engine::Handheld::ResetVibrateCount();
  }
  void TearDown() override {
    // The draw hook is static, and one test sets it to a lambda that refers to its own local
    // variables. It is cleared here as well, so that a test that stops early leaves no hook
    // pointing at dead variables.
    InputUserInfo::drawHead = nullptr;
    rig.reset();
    engine::AppEvents::Unsubscribe(opened);
    engine::Log::SetEcho(true);
  }
  static engine::AudioClipPtr Tone(const char* name, float seconds) { return test::ToneClip(name, seconds, 0.2f); }
  // Reading the count also empties the whole history, so each call answers only for the time since
  // the last call or clear. A second call right after the first gives 0.
  int Clicks() {
    int n = 0;
    for (auto& p : backend->recentPlays()) n += p.clip == "click";
    backend->ClearHistory();
    return n;
  }
  // Unlike Clicks(), this does not empty the record: paths pile up until server.ClearSeen() is
  // called.
  std::vector<std::string> Sent() {
    std::vector<std::string> paths;
    for (const auto& s : server.Requests()) paths.push_back(s.path);
    return paths;
  }
  // The path is relative to the panel's own transform. The result is null when the path leads
  // nowhere or the object there has no button.
  engine::Button* ButtonAt(engine::Component* panel, const std::string& path) {
    engine::Transform* t = panel->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
  }

  // The order of these members matters: the rig is given the server's address, so the stores and
  // the server are built before it and, as members are destroyed in reverse, outlive it.
  TempStores stores;
  Loopback server;
  std::unique_ptr<ClientRig> rig;
  engine::NullAudioBackend* backend = nullptr;
  int opened = 0;
  std::vector<std::string> urls;
};

TEST_F(AccountScreensTest, ConfirmButtonsNeedAnEmailAndAPassword) {
  AccountUI* account = rig->Panel<AccountUI>();
  ASSERT_NE(account, nullptr);
  account->OpenUI(AccountUIType::LogIn);
  EXPECT_TRUE(account->btn_login->gameObject()->activeSelf());
  EXPECT_FALSE(account->btn_submit->gameObject()->activeSelf());
  EXPECT_FALSE(account->obj_loading_mask->activeSelf());
  EXPECT_FALSE(account->btn_login->interactable());
  TypeInto(account->input_account, "player@example.com");
  EXPECT_FALSE(account->btn_login->interactable()) << "no password yet";
  TypeInto(account->input_password, "pw");
  EXPECT_TRUE(account->btn_login->interactable());
  EXPECT_EQ(account->input_password->displayText(), "**");
  // "player@example" has no dot after the @, so it is no e-mail, and a password alone must leave
  // both buttons off, the hidden one included.
  account->input_account->SetText("player@example");
  TypeInto(account->input_account, "");
  EXPECT_FALSE(account->btn_login->interactable());
  EXPECT_FALSE(account->btn_submit->interactable());

  // The other mode keeps what was typed and shows the other button.
  account->input_account->SetText("player@example.com");
  account->OpenUI(AccountUIType::BandingEmail);
  EXPECT_FALSE(account->btn_login->gameObject()->activeSelf());
  EXPECT_TRUE(account->btn_submit->gameObject()->activeSelf());
  // Nothing is typed after the mode changes, so opening the panel must itself check the kept
  // fields again, or the button would stay off with valid input in place.
  EXPECT_TRUE(account->btn_submit->interactable());
  EXPECT_EQ(account->input_password->text(), "pw");
}

TEST_F(AccountScreensTest, HeadDrawSkipsTheCurrentHead) {
  // A draw equal to the current head moves on by one and wraps at the end: with five heads, 3 on 3
  // gives 4, and 4 on 4 gives 0. Any other draw stands. With a single head the step wraps back to
  // 0, so there the head has to repeat.
  struct Case {
    int draw, current, count, chosen;
  } cases[] = {{3, 3, 5, 4}, {4, 3, 5, 4}, {4, 4, 5, 0}, {0, 2, 5, 0}, {0, 0, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(InputUserInfo::NextHead(c.draw, c.current, c.count), c.chosen);

  InputUserInfo* profile = rig->Panel<InputUserInfo>();
  profile->OpenUI();
  EXPECT_EQ(profile->headID, 3);
  EXPECT_EQ(profile->input_user_name->placeholder()->text(), "Player42");
  EXPECT_EQ(profile->img_user_head->sprite(), UIManager::Instance->GetHeadSprite(3));
  const int count = static_cast<int>(UIManager::Instance->head_sprites.size());
  ASSERT_GE(count, 2);
  // Starting from head 3, the draw of 3 hits the current head and gives 4. The second 3 now
  // differs from head 4 and stands, and so does the 1. The same draw thus gives two results,
  // depending on the head shown.
  std::vector<int> draws{3, 3, 1};
  // The hook takes the place of the random draw and receives both bounds inclusive, so the upper
  // one must be count - 1; passing count could choose a head past the end of the sprites.
  InputUserInfo::drawHead = [&](int lo, int hi) {
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, count - 1);
    int d = draws.front();
    draws.erase(draws.begin());
    return d;
  };
  profile->RandomUserHead();
  EXPECT_EQ(profile->headID, 4);
  EXPECT_EQ(profile->img_user_head->sprite(), UIManager::Instance->GetHeadSprite(4));
  profile->RandomUserHead();
  EXPECT_EQ(profile->headID, 3);
  profile->RandomUserHead();
  EXPECT_EQ(profile->headID, 1);
  // The real draw never repeats the head shown.
  InputUserInfo::drawHead = nullptr;
  // The draw is random here, so one round would prove little; fifty rounds give a repeated head
  // many chances to show up.
  for (int i = 0; i < 50; ++i) {
    const int before = profile->headID;
    profile->RandomUserHead();
    EXPECT_NE(profile->headID, before);
    EXPECT_LT(profile->headID, count);
  }
}

TEST_F(AccountScreensTest, StartSendsOnlyWhatChangedAndOpensTutorialMatching) {
  InputUserInfo* profile = rig->Panel<InputUserInfo>();
  MatchingUI* matching = rig->Panel<MatchingUI>();
  ASSERT_NE(matching, nullptr);
  profile->OpenUI();
  rig->Run(0.7f);
  // Opening the panel may click or send requests of its own. Both records are emptied after it has
  // settled, so what follows counts only the start button.
  backend->ClearHistory();
  server.ClearSeen();
  // A name of blanks alone counts as no name, so the stored one stays and no rename is sent.
  TypeInto(profile->input_user_name, "   ");
  ASSERT_TRUE(ButtonAt(profile, "start_btn")->Click());
  rig->Run(0.3f);
  EXPECT_EQ(Sent(), std::vector<std::string>{}) << "no name and the same head: nothing to send";
  EXPECT_TRUE(matching->IsOpen);
  EXPECT_EQ(rig->Api().PlayerData().CurrentMatchRoomID(), 1);
  EXPECT_EQ(Clicks(), 1);

  matching->CloseUI();
  profile->OpenUI();
  profile->input_user_name->SetText("  Knife Queen ");
  // The profile opens on head 3, so the drawn 5 differs from it and is taken as it is. The lambda
  // captures nothing and may stay set until TearDown.
  InputUserInfo::drawHead = [](int, int) { return 5; };
  profile->RandomUserHead();
  profile->NextToStartGame();
  // The trimmed name and the new head are in the player data as soon as the call returns, so
  // screens can show them without waiting for the server.
  EXPECT_EQ(rig->Api().PlayerData().PlayerNick(), "Knife Queen") << "set at once, before any reply";
  EXPECT_EQ(rig->Api().PlayerData().LoginData()->head_index, 5);
  // The name and the head travel as two requests. The test waits for both and then searches by
  // path, so it does not depend on which arrives first.
  ASSERT_TRUE(rig->Until([&] { return server.Count() >= 2; }));
  std::vector<std::string> paths = Sent();
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/api/user/name"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/api/user/head"), paths.end());
  for (const auto& s : server.Requests())
    if (s.path == "/api/user/name") {
      EXPECT_EQ(s.BodyJson().value("name", ""), "Knife Queen");
    }
  EXPECT_TRUE(matching->IsOpen);
}

TEST_F(AccountScreensTest, MenuPagesAndAccountPageChoice) {
  LobbyMenuUI* menu = rig->Panel<LobbyMenuUI>();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(GameLobbyUI::openLobbyMenu) << "the lobby's settings button reaches the menu";
  // The stored value is set before the menu opens, so the switch has to take it over on opening.
  // Doing so must not run the switch's own handler, which would store a value and click.
  GameData::SetSound(false);
  GameLobbyUI::openLobbyMenu();
  rig->Run(0.7f);
  EXPECT_TRUE(menu->IsOpen);
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kMenu);
  EXPECT_FALSE(menu->tgl_andio->isOn());
  EXPECT_FALSE(GameData::Sound()) << "setting the switch stores nothing";
  EXPECT_EQ(Clicks(), 0);

  menu->OpenSubLayer(LobbyMenuUI::kSetting);
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kSetting);
  // Exactly one of the four layers may be active, the one whose index is the current page.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->subLayers[i]->activeSelf(), i == LobbyMenuUI::kSetting);

  // An empty e-mail is a guest.
  rig->Api().PlayerData().SetPlayerEmail("");
  menu->OnOpenAccountLayer();
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kAccountGuest);
  rig->Api().PlayerData().SetPlayerEmail("player@example.com");
  menu->OnOpenAccountLayer();
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kAccountLogin);
  EXPECT_EQ(menu->txt_account_email->text(), "player@example.com");
  // Sound was stored as off earlier in this test, and a click is heard only with sound on, so it
  // is turned on before the back button's click is counted.
  GameData::SetSound(true);
  backend->ClearHistory();
  ASSERT_TRUE(ButtonAt(menu, "obj_account_login/btn_back")->Click());
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kMenu);
  EXPECT_EQ(Clicks(), 1);

  // Always reopens on the menu itself.
  menu->OpenSubLayer(LobbyMenuUI::kAccountGuest);
  menu->CloseUI();
  rig->Run(0.7f);
  menu->OpenUI();
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kMenu);
}

// Escape walks back one step at a time: the settings view over everything first, then the
// menu's sub-page to the menu, then the menu itself, and only then the quit question.
TEST_F(AccountScreensTest, EscapeStepsBackThroughTheSettingsAndTheMenu) {
  LobbyMenuUI* menu = rig->Panel<LobbyMenuUI>();
  SettingUI* view = SettingUI::intance;
  ASSERT_NE(view, nullptr);
  UIManager& ui = *UIManager::Instance;
  menu->OpenUI();
  rig->Run(0.7f);
  menu->OpenSubLayer(LobbyMenuUI::kSetting);
  view->showUI();

  // Each press may undo one step only. The settings view closes while the menu beneath keeps its
  // sub-page; the next press returns to the menu page, and the one after that closes the menu.
  ui.OnBackKey();
  EXPECT_FALSE(view->IsShown());
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kSetting);
  ui.OnBackKey();
  EXPECT_TRUE(menu->IsOpen);
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kMenu);
  ui.OnBackKey();
  rig->Run(0.7f);
  EXPECT_FALSE(menu->IsOpen);
  auto* question = rig->Panel<ExitConfirmUI>();
  ASSERT_NE(question, nullptr);
  // Closing the menu must use up that press: the quit question stays shut until Escape is pressed
  // again with nothing left open.
  EXPECT_FALSE(question->IsOpen);
  ui.OnBackKey();
  EXPECT_TRUE(question->IsOpen);
  // The back key only raises the question; the quit itself still waits for the player's answer.
  EXPECT_FALSE(rig->eng.QuitRequested());
}

TEST_F(AccountScreensTest, MenuShortcuts) {
  LobbyMenuUI* menu = rig->Panel<LobbyMenuUI>();
  AccountUI* account = rig->Panel<AccountUI>();
  menu->OpenUI();
  rig->Run(0.7f);
  menu->OnSaveAccount();
  rig->Run(0.7f);
  EXPECT_FALSE(menu->IsOpen);
  EXPECT_TRUE(account->IsOpen);
  EXPECT_EQ(account->mode(), AccountUIType::BandingEmail);

  account->CloseUI();
  GameLobbyUI* lobby = rig->Panel<GameLobbyUI>();
  ASSERT_NE(lobby, nullptr);
  // The lobby is moved off its match page first, as otherwise the later check that signing in
  // leads back there would pass without anything having happened.
  lobby->SelectShop();
  ASSERT_FALSE(lobby->tgl_match->isOn());
  menu->OpenUI();
  rig->Run(0.7f);
  menu->OnSignIn();
  rig->Run(0.7f);
  EXPECT_FALSE(menu->IsOpen);
  EXPECT_TRUE(account->IsOpen);
  EXPECT_EQ(account->mode(), AccountUIType::LogIn);
  EXPECT_TRUE(lobby->tgl_match->isOn()) << "the lobby is back on its match page";

  account->CloseUI();
  menu->OpenUI();
  rig->Run(0.7f);
  menu->OnWithdrawClick();
  rig->Run(0.7f);
  EXPECT_FALSE(menu->IsOpen);
  EXPECT_TRUE(rig->Panel<MoneyWithdrawUI>()->IsOpen);

  // Links go to the opener, never to a program here (system opening is off in tests).
  ConstantsTool::Apply(Json{{"pages_host", "https://pages.example.com"}, {"support_email", "help@example.com"}});
  urls.clear();
  menu->OnServiceClick();
  menu->OnPrivacyClick();
  menu->OnContactUs();
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[0], "https://pages.example.com/tos.html");
  EXPECT_EQ(urls[1], "https://pages.example.com/pp.html");
  // The device and system names differ from machine to machine, so only the fixed parts are
  // compared: rfind with position 0 tests the beginning, and the next check looks for the id after
  // an escaped line end.
  EXPECT_EQ(urls[2].rfind("mailto:help@example.com?subject=Hello%20Quorvex&body=Device:", 0), 0u) << urls[2];
  EXPECT_NE(urls[2].find("%0D%0AID:42"), std::string::npos) << urls[2];

  // The log-out button only clicks.
  backend->ClearHistory();
  const std::string email = rig->Api().PlayerData().PlayerEmail();
  menu->OnLogout();
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(rig->Api().PlayerData().PlayerEmail(), email);
}

TEST_F(AccountScreensTest, MenuAudioSwitchStoresAndClicksWhenOn) {
  LobbyMenuUI* menu = rig->Panel<LobbyMenuUI>();
  GameData::SetSound(true);
  menu->OpenUI();
  ASSERT_TRUE(menu->tgl_andio->isOn());
  menu->OpenSubLayer(LobbyMenuUI::kSetting);
  backend->ClearHistory();
  // The switch stores its value before the click sound is asked for. Switching off is therefore
  // silent, and switching on is heard once.
  ASSERT_TRUE(menu->tgl_andio->Click());
  EXPECT_FALSE(GameData::Sound());
  EXPECT_EQ(Clicks(), 0);
  ASSERT_TRUE(menu->tgl_andio->Click());
  EXPECT_TRUE(GameData::Sound());
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(AccountScreensTest, SettingsSwitchesDriveTheSoundManager) {
  SettingUI* view = SettingUI::intance;
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(MainMenu::openSettings) << "the home screen's settings button reaches the view";
  SoundManager* sound = SoundManager::instance;
  ASSERT_NE(sound, nullptr);
  const auto* music = backend->Find(sound->Music.audioSource->voice());
  ASSERT_NE(music, nullptr);
  EXPECT_FLOAT_EQ(music->volume, 0.8f);

  EXPECT_TRUE(view->soundToggle->isOn());
  EXPECT_TRUE(view->vibrationToggle->isOn());
  EXPECT_TRUE(view->musicToggle->isOn());
  EXPECT_FALSE(view->UIParent->activeSelf());
  MainMenu::openSettings();
  EXPECT_TRUE(view->UIParent->activeSelf());

  view->soundToggle->Click();  // off: stored, silent
  EXPECT_FALSE(GameData::Sound());
  EXPECT_EQ(Clicks(), 0);
  view->soundToggle->Click();  // on: stored, and the click is heard
  EXPECT_TRUE(GameData::Sound());
  EXPECT_EQ(Clicks(), 1);

  view->vibrationToggle->Click();
  EXPECT_FALSE(GameData::Vibration());
  // Vibration follows the same order as sound: the new value is stored first, so switching off
  // gives no buzz and switching on gives exactly one.
  EXPECT_EQ(engine::Handheld::vibrateCount(), 0);
  view->vibrationToggle->Click();
  EXPECT_TRUE(GameData::Vibration());
  EXPECT_EQ(engine::Handheld::vibrateCount(), 1);

  view->musicToggle->Click();
  EXPECT_FALSE(GameData::Music());
  // Music off turns the voice down to volume 0 and does not remove it: it can still be found.
  // Switching on restores the 0.8 from SetUp, not full volume.
  EXPECT_FLOAT_EQ(backend->Find(sound->Music.audioSource->voice())->volume, 0);
  view->musicToggle->Click();
  EXPECT_TRUE(GameData::Music());
  EXPECT_FLOAT_EQ(backend->Find(sound->Music.audioSource->voice())->volume, 0.8f);

  // Links make no click; the contact mail carries the attribution id.
  ConstantsTool::Apply(Json{{"support_email", "help@example.com"}});
  urls.clear();
  view->contactClick();
  view->serviceClick();
  view->safeClick();
  EXPECT_EQ(Clicks(), 0);
  ASSERT_EQ(urls.size(), 3u);
  // This view's mail names the attribution id, while the side menu's mail carries the user id 42,
  // so the two must not be merged carelessly.
  EXPECT_NE(urls[0].find("ID:" + PlayerInfo::AFID()), std::string::npos) << urls[0];

  // The view shows what is stored when it is shown again.
  view->hideUI();
  // The value changes while the view is hidden, so showUI has to read the store again and not rely
  // on the switch's last state.
  GameData::SetSound(false);
  view->showUI();
  EXPECT_FALSE(view->soundToggle->isOn());
}

TEST_F(AccountScreensTest, SettingsStartTakesTheStoredValuesSilently) {
  GameData::SetSound(false);
  GameData::SetVibration(false);
  GameData::SetMusic(true);
  // The values are stored before this second view is built, because it reads them as it starts;
  // the two frames that follow give it time to do so. The static pointer must not move to it,
  // since the home screen opens the view found there.
  SettingUI* second = AccountPanels::Settings(rig->root.panels);
  rig->Frames(2);
  EXPECT_NE(SettingUI::intance, second) << "the first view stays the one the home screen shows";
  EXPECT_FALSE(second->soundToggle->isOn());
  EXPECT_FALSE(second->vibrationToggle->isOn());
  EXPECT_TRUE(second->musicToggle->isOn());
  EXPECT_FALSE(GameData::Sound());
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(engine::Handheld::vibrateCount(), 0);
}

TEST(UrlOpenerTest, OnlyWebAndMailAddressesAsOneArgument) {
  engine::Log::SetEcho(false);
  // Each entry breaks one rule: a scheme other than web or mail, a leading dash that a program
  // could read as an option, a blank or line break inside, a mail scheme with no address, or no
  // scheme at all.
  for (const char* bad : {"file:///etc/passwd", "-e http://x", "javascript:alert(1)", "http://a b", "mailto:",
                          "http://x/\nrm", "", "xdg-open", "http://example.com/tos.html"})
    EXPECT_FALSE(engine::UrlOpener::IsOpenable(bad)) << bad;
  EXPECT_TRUE(engine::UrlOpener::IsOpenable("https://example.com/tos.html"));
  EXPECT_TRUE(engine::UrlOpener::IsOpenable("http://127.0.0.1:8080/tos.html"));
  EXPECT_TRUE(engine::UrlOpener::IsOpenable("mailto:a@b.co?subject=Hi%20there"));
  EXPECT_EQ(engine::UrlOpener::Open("file:///etc/passwd"), engine::UrlOpener::Outcome::Refused);
  engine::UrlOpener::SetSystemOpen(false);
  // An accepted address with system opening off is only logged. Refused and Logged are separate
  // outcomes, so a caller can tell a bad address from a disabled opener.
  EXPECT_EQ(engine::UrlOpener::Open("https://example.com/"), engine::UrlOpener::Outcome::Logged);

  // The real fork and exec, against a stand-in opener that records its arguments.
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("bd_opener_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The name has to be exactly "xdg-open": the folder is put first in PATH, so a lookup by that
  // name finds this script before an installed one.
  const fs::path script = dir / "xdg-open";
  {
    std::ofstream out(script);
    // The script writes the number of its arguments and then each argument on a line of its own,
    // so an address split into several would show in both the count and the lines.
    out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << (dir / "args").string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // The values are copied into strings because setenv may invalidate what getenv returned.
  // Afterwards the old display pointer is used only to tell whether the variable was set at all.
  const std::string savedPath = oldPath ? oldPath : "";
  const char* oldDisplay = std::getenv("DISPLAY");
  const std::string savedDisplay = oldDisplay ? oldDisplay : "";
  ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("DISPLAY", ":99", 1);
  engine::UrlOpener::SetSystemOpen(true);
  // A shell would run the $(...) part and create the "pwned" file, run the backquoted command and
  // split at the semicolon. ${IFS} stands for a blank there, so the address itself contains none
  // and passes IsOpenable.
  const std::string tricky = "https://example.com/a?q=$(touch${IFS}" + (dir / "pwned").string() + ")&x=`id`;y";
  EXPECT_EQ(engine::UrlOpener::Open(tricky), engine::UrlOpener::Outcome::Opened);
  // System opening is switched off again at once, so that the rest of this test and the tests
  // after it cannot start a program.
  engine::UrlOpener::SetSystemOpen(false);
  ::setenv("PATH", savedPath.c_str(), 1);
  // A display variable that was absent must be absent again, not empty, as programs may treat the
  // two differently.
  if (oldDisplay) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  else ::unsetenv("DISPLAY");
  // The opener runs detached: wait for its record.
  std::string args;
  // The wait lasts at most about two seconds, 200 tries of 10 ms, and ends as soon as a complete
  // record is read.
  for (int i = 0; i < 200 && args.empty(); ++i) {
    std::ifstream in(dir / "args");
    args.assign(std::istreambuf_iterator<char>(in), {});
    // The record ends in a line break, so text without one was read while the script was still
    // writing. It is dropped and read again.
    if (args.empty() || args.back() != '\n') args.clear();
    if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One argument, equal to the address character for character: nothing was expanded, split or
  // quoted on the way.
  EXPECT_EQ(args, "1\n" + tricky + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned")) << "no shell ever saw the address";
  fs::remove_all(dir);
  engine::Log::SetEcho(true);
}

}  // namespace
}  // namespace bd::test
