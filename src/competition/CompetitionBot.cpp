/*
 * Plays the game unattended by pressing its own buttons. PreUpdate looks for the panel that
 * currently needs an answer and takes at most one step, then waits for the pause set by that step.
 * AppEvents run alongside and keep the pending, decided and claimed game ids and the count of
 * practice games. ActOnLobby and ActOnHome compare these with the settings to choose between
 * another game, more waiting, the menu tour and Finish, which reports the totals and quits the
 * engine.
 */
#include "competition/CompetitionBot.h"

#include <string>

#include "account/InputUserInfo.h"
#include "account/LobbyMenuUI.h"
#include "competition/ArenaRoomItemUI.h"
#include "competition/BalanceNotEnoughUI.h"
#include "competition/GameCompleteUI.h"
#include "competition/GameGuideUI.h"
#include "competition/LoginBonusUI.h"
#include "competition/MainMenu.h"
#include "competition/GameLobbyUI.h"
#include "competition/MatchingUI.h"
#include "competition/PracticeResultUI.h"
#include "competition/SettlementUI.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/ConnectionLostUI.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "ui/WaitingMsgBoxUI.h"
#include "ui/WaitingUI.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {

// True while the panel slides in or out. Either tween can be null, so both pointers are tested
// first.
bool Moving(const LayerBase* p) {
  return (p->openTwer && p->openTwer->IsPlaying()) || (p->closeTwer && p->closeTwer->IsPlaying());
}

// Open, done sliding in, and not on its way out.
bool Shown(const LayerBase* p) { return p && p->IsOpen && !Moving(p); }

// Finds a button by its path below the panel; null if the panel, the path or the Button component
// is missing. Press accepts null, so callers pass the result on unchecked.
template <class T>
Button* ChildButton(T* panel, const char* path) {
  if (!panel) return nullptr;
  Transform* t = panel->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<Button>() : nullptr;
}

// Takes the first live, active object of that name that has a Button; one without a Button does
// not end the search.
Button* FindButton(Scene& scene, const char* name) {
  for (const auto& obj : scene.Objects())
    if (obj->IsAlive() && obj->activeInHierarchy() && obj->name() == name)
      if (Button* b = obj->GetComponent<Button>()) return b;
  return nullptr;
}

// A fee equal to the balance still counts as affordable: a fee of 5 with 5 in hand passes.
bool Affordable(const RoomItem& room) {
  if (room.GetRoomType() == CurrencyType::money) return room.fee_amount <= PlayerInfo::PlayerMoney();
  return room.fee_amount <= static_cast<float>(PlayerInfo::PlayerGold());
}

}  // namespace

CompetitionBot::CompetitionBot(Settings settings) : settings_(settings) {
  subscription_ = AppEvents::Subscribe([this](const nlohmann::ordered_json& e) {
    const std::string name = e.value("event", "");
    if (name == "settlement") {
      const int id = e.value("game_id", 0);
      if (e.value("type", "") == "waiting") {
        // A decision is final. Game 7 reported as waiting enters pending_; its result moves it to
        // decided_, and a late waiting event for 7 is then ignored instead of holding up the lobby
        // again.
        if (!decided_.count(id)) pending_.insert(id);
      } else {
        decided_.insert(id);
        pending_.erase(id);
      }
    } else if (name == "balance") {
      claimed_.insert(e.value("game_id", 0));
    } else if (name == "practice_end") {
      ++practiced_;
    }
  });
}

CompetitionBot::~CompetitionBot() {
  // The subscribed lambda captures this, so it must not outlive the bot.
  if (subscription_) AppEvents::Unsubscribe(subscription_);
}

std::shared_ptr<CompetitionBot> CompetitionBot::Install(Engine& engine, Settings settings) {
  auto bot = std::make_shared<CompetitionBot>(settings);
  engine.AddSystem(bot);
  return bot;
}

// Returns true only when the click was accepted, and only then starts the pause. After a refused
// press nextActionAt_ stays as it was, so the bot can try again on the next update. Callers change
// their own state on true alone. The beforePress hook runs before the click, while the screen
// still shows what is being pressed.
bool CompetitionBot::Press(Button* button, const std::string& what) {
  if (!button || !button->IsInteractable()) return false;
  if (settings_.beforePress) settings_.beforePress(what);
  if (!button->Click()) return false;
  GameLog::Log(">>>>>bot pressed " + what);
  nextActionAt_ = Time::time() + settings_.pressPause;
  return true;
}

void CompetitionBot::Finish(int code, const char* reason) {
  // The first reason wins; later calls neither emit a second event nor change the exit code.
  if (finished_) return;
  finished_ = true;
  AppEvents::Emit("bot_done", {{"reason", reason},
                               {"matches", submitted_},
                               {"practice_games", practiced_},
                               {"decided", static_cast<int>(decided_.size())},
                               {"undecided", static_cast<int>(pending_.size())}});
  Engine::Get().Quit(code);
}

// The checks run from the panels that cover others down to the plain home scene, and the first
// shown panel ends the update, even if nothing could be pressed. A new panel must be placed
// according to what it can cover, or the bot would press buttons beneath it.
void CompetitionBot::PreUpdate(Scene& scene) {
  if (finished_ || !Engine::Exists() || &scene != Engine::Get().Scenes().ActiveScene()) return;
  if (Time::time() < nextActionAt_) return;
  UIManager* ui = UIManager::Instance;
  // The manager can belong to another scene than the active one, for instance during a change of
  // scene; its panels are not used then.
  if (!ui || !ui->IsAlive() || ui->scene() != &scene) return;
  // One sliding panel holds everything back, because Shown is false for it and the bot would
  // otherwise act on whatever lies below.
  for (auto& p : ui->listBasePanels)
    if (p && Moving(p.get())) return;

  // Dialogs first: they sit over everything else.
  if (auto* lost = ui->GetSubPanel<ConnectionLostUI>(); Shown(lost)) {
    Press(ChildButton(lost, "btn_confirm"), "retry");
    return;
  }
  if (auto* box = ui->GetSubPanel<MessageBoxUI>(); Shown(box)) {
    Press(ChildButton(box, "btn_confirm"), "message box OK");
    return;
  }
  if (auto* box = ui->GetSubPanel<WaitingMsgBoxUI>(); Shown(box)) {
    // While the box is loading, the location answer is still awaited and there is nothing to
    // press.
    if (!box->IsLoading()) Press(ChildButton(box, "btn_continue"), "continue (location)");
    return;
  }
  if (auto* waiting = ui->GetSubPanel<WaitingUI>(); Shown(waiting)) return;
  if (auto* guide = ui->GetSubPanel<GameGuideUI>(); Shown(guide)) {
    Press(ChildButton(guide, "btn_confirm"), "guide OK");
    return;
  }
  if (auto* bonus = ui->GetSubPanel<LoginBonusUI>(); Shown(bonus)) {
    Press(ChildButton(bonus, "btn_confirm"), "login bonus OK");
    return;
  }
  if (auto* shortfall = ui->GetSubPanel<BalanceNotEnoughUI>(); Shown(shortfall)) {
    GameLog::Error(">>>>>bot: the balance does not cover the chosen room");
    // Ends the run with code 3 instead of following the dialog to the shop.
    Finish(3, "balance");
    return;
  }
  if (auto* practice = ui->GetSubPanel<PracticeResultUI>(); Shown(practice)) {
    // The count comes from practice_end events. With practiceGames at 2, the first result gives 1
    // < 2 and plays again; the second gives 2 and goes home, where practiceHome_ makes ActOnHome
    // finish.
    if (practiced_ < settings_.practiceGames) {
      Press(ChildButton(practice, "btn_again"), "play again (practice)");
    } else if (Press(ChildButton(practice, "btn_home"), "home (practice)")) {
      practiceHome_ = true;
    }
    return;
  }
  if (auto* settlement = ui->GetSubPanel<SettlementUI>(); Shown(settlement)) {
    Press(ChildButton(settlement, "btn_next"), "continue (settlement)");
    return;
  }
  if (auto* result = ui->GetSubPanel<GameCompleteUI>(); Shown(result)) {
    // One submission per opening of the result panel.
    if (submittedPanelOpening_ != result->openTwer.get()) {
      if (Press(ChildButton(result, "btn_submit"), "submit")) {
        // Remembered only after an accepted press, so a refused one is retried while the same
        // panel is open. The opening tween serves as the mark of this opening.
        submittedPanelOpening_ = result->openTwer.get();
        ++submitted_;
      }
    }
    return;
  }
  if (auto* matching = ui->GetSubPanel<MatchingUI>(); Shown(matching)) return;
  if (auto* profile = ui->GetSubPanel<InputUserInfo>(); Shown(profile)) {
    ActOnProfile(*profile);
    return;
  }
  // tourStep_ carries the tour from one menu opening to the next: 1 leads to the profile, whose
  // saving sets 2; 2 leads to the settings page and sets 3; at 3 the menu is closed.
  if (auto* menu = ui->GetSubPanel<LobbyMenuUI>(); Shown(menu)) {
    // Only the tour opens the menu: settings page, then back and closed.
    if (menu->currentPage() == LobbyMenuUI::kSetting) Press(ChildButton(menu, "obj_setting/btn_back"), "back (settings)");
    else if (tourStep_ == 1) Press(ChildButton(menu, "obj_Menu/profile_btn"), "name and face (menu)");
    else if (tourStep_ == 2 && Press(ChildButton(menu, "obj_Menu/setting_btn"), "settings (menu)")) tourStep_ = 3;
    else Press(ChildButton(menu, "obj_Menu/btn_close"), "close (menu)");
    return;
  }
  if (auto* lobby = ui->GetSubPanel<GameLobbyUI>(); Shown(lobby)) {
    ActOnLobby(*lobby);
    return;
  }
  if (scene.name() == "HomeScene") ActOnHome(scene);
}

// Chooses the button that starts play from the home scene. In practice mode it also ends the run,
// once the bot has come back from its last practice game.
bool CompetitionBot::ActOnHome(Scene& scene) {
  MainMenu* home = scene.FindObjectOfType<MainMenu>();
  const bool welcome = home && home->guideCanvas && home->guideCanvas->activeInHierarchy();
  if (settings_.practiceGames > 0) {
    if (practiceHome_) {
      Finish(0, "practice played");
      return false;
    }
    return Press(FindButton(scene, welcome ? "btn_guide_practice" : "btn_practice"), "practice");
  }
  // A new player's guide first (a bot sent to a given room skips it), then start.
  if (!settings_.room && welcome) return Press(FindButton(scene, "btn_guide"), "start the guide");
  return Press(FindButton(scene, "btn_play"), "play");
}

// Works through the profile one step per call: draw a face, type a name, confirm. The two flags
// remember the finished steps, and the accepted confirmation clears them for the next opening.
// When an existing profile is being edited, the name is left alone.
void CompetitionBot::ActOnProfile(InputUserInfo& profile) {
  if (!newFaceDrawn_) {
    if (Press(ChildButton(&profile, "random_head_btn"), "new face")) newFaceDrawn_ = true;
    return;
  }
  if (!nameTyped_ && profile.input_user_name && !profile.Editing()) {
    // Typed a frame before the press, so the press's screen shows the name.
    const int id = APIManager::Instance ? APIManager::Instance->PlayerData().PlayerID() : 0;
    // Player id 42 becomes "Rookie 42"; without an APIManager the id is 0.
    profile.input_user_name->SetText("Rookie " + std::to_string(id));
    nameTyped_ = true;
    nextActionAt_ = Time::time() + settings_.pressPause;
    return;
  }
  if (Press(ChildButton(&profile, "start_btn"), profile.Editing() ? "save (profile)" : "play (profile)")) {
    newFaceDrawn_ = false;
    nameTyped_ = false;
    if (profile.Editing()) tourStep_ = 2;
  }
}

// True means the tour is still going on, even if this press was refused, so that ActOnLobby does
// not finish the run yet.
bool CompetitionBot::Tour(GameLobbyUI& lobby) {
  if (!settings_.tour || tourStep_ >= 3) return false;
  if (tourStep_ == 0) tourStep_ = 1;
  // The menu comes back at step 1 (name and face) and step 2 (settings).
  Press(ChildButton(&lobby, "btn_setting"), "menu (lobby)");
  return true;
}

bool CompetitionBot::ActOnLobby(GameLobbyUI& lobby) {
  const double now = Time::realtimeSinceStartup();
  // An undecided match comes before everything else: no new room is entered until it is settled or
  // the wait runs out. A negative pendingSince_ means that no wait is being timed.
  if (!pending_.empty()) {
    if (pendingSince_ < 0) pendingSince_ = now;
    if (now - pendingSince_ > settings_.waitingGiveUpSeconds) {
      Finish(0, "waiting settlement not decided in time");
      return false;
    }
    // Limits how often the history is requested; between refreshes the bot just stays in the
    // lobby.
    if (now - lastRefreshAt_ < settings_.recordRefreshSeconds) return false;
    lastRefreshAt_ = now;
    // Showing the records page asks for the history again; its reply runs the lobby's record
    // check, which opens the settlement of a match that has been decided meanwhile.
    Transform* group = lobby.transform()->Find("page_btn_group");
    Toggle* records = nullptr;
    if (Transform* r = group ? group->Find("record_btn") : nullptr) records = r->gameObject()->GetComponent<Toggle>();
    // Clicking a toggle that is already on would not show its page anew, so the bot switches to
    // the match page first.
    if (records && records->isOn() && lobby.tgl_match) lobby.tgl_match->Click();
    if (records) {
      records->Click();
      nextActionAt_ = Time::time() + settings_.pressPause;
    }
    return true;
  }
  // Clears the timer, so the next undecided match gets its full waiting time.
  pendingSince_ = -1;
  if (submitted_ < settings_.matches) {
    // Back on the arenas page before choosing.
    if (lobby.tgl_match && !lobby.tgl_match->isOn()) {
      lobby.tgl_match->Click();
      nextActionAt_ = Time::time() + settings_.pressPause;
      return true;
    }
    return EnterRoom(lobby);
  }
  // Every match played and decided: quit once the last claim has been answered.
  if (doneAt_ < 0) doneAt_ = now;
  // With games 5 and 8 decided and only 5 claimed, the bot waits for the balance event of 8, but
  // no longer than claimWaitSeconds after doneAt_. Then it goes on to the tour or the end
  // regardless.
  bool claimsIn = true;
  for (int id : decided_)
    if (!claimed_.count(id)) claimsIn = false;
  if (!claimsIn && now - doneAt_ <= settings_.claimWaitSeconds) return false;
  if (Tour(lobby)) return true;
  Finish(0, "matches played");
  return false;
}

// Takes the first suitable card in list order. A room given in the settings is matched by id
// alone, without looking at its fee; if the balance falls short, the dialog that follows ends the
// run. Without one, the first affordable room is used.
bool CompetitionBot::EnterRoom(GameLobbyUI& lobby) {
  if (!lobby.Is_match_loaded) return false;  // the rooms are not listed yet
  ArenaRoomItemUI* choice = nullptr;
  for (ArenaRoomItemUI* item : lobby.list_match_items) {
    if (!item || !item->gameObject()->activeInHierarchy() || !item->roomItem) continue;
    if (settings_.room) {
      if (item->roomID == *settings_.room) choice = item;
    } else if (Affordable(*item->roomItem)) {
      choice = item;
    }
    if (choice) break;
  }
  if (!choice) {
    GameLog::Error(settings_.room ? ">>>>>bot: room " + std::to_string(*settings_.room) + " is not listed in the lobby"
                                  : std::string(">>>>>bot: no listed room is affordable"));
    // Waiting would not help once the list is loaded, so the run ends with code 2.
    Finish(2, settings_.room ? "room not listed" : "no affordable room");
    return false;
  }
  return Press(choice->btn_Match, ("room " + std::to_string(choice->roomID)).c_str());
}

}  // namespace bd
