/*
 * Runs the countdown from room entry to the running game. OpenUI(roomId) fills the panel and
 * starts two repeating steps: one cycles rival names, the other calls UpdateTimer, which reads the
 * shared game state and decides when to request the match, load the game, close or give up. The
 * request is tracked for the whole process, so it can outlive a panel. When the game scene must be
 * loaded, a static handover record carries room, countdown and rival to the new scene's panel,
 * whose Init continues from it.
 */
#include "competition/MatchingUI.h"

#include <algorithm>

#include "competition/GameGuideUI.h"
#include "competition/GameLobbyUI.h"
#include "competition/NumberText.h"
#include "competition/WidgetLookup.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GamePlayManager.h"
#include "net/APIManager.h"
#include "net/NetworkManager.h"
#include "ui/MessageBoxUI.h"
#include "ui/NotificationExtansion.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {

constexpr const char* kGameScene = "GameScene";
// A first step one frame after opening: due just after the current time.
constexpr float kNextFrame = 1e-6f;
// A match-begin request counts as in flight for at most this many real seconds (the request
// layer's own attempts and time-outs end well before).
constexpr float kMatchBeginInFlightLimit = 45.0f;
// The game scene is built at the end of the frame that asked for it and its panels start on the
// next one.
constexpr int64_t kHandoverFrames = 3;

template <class T>
T* Panel() {
  return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
}

bool IsGameSceneActive() {
  if (!Engine::Exists()) return false;
  Scene* active = Engine::Get().Scenes().ActiveScene();
  return active && active->name() == kGameScene;
}

GameState State() { return APIManager::Instance ? APIManager::Instance->Game_State() : GameState::Init; }

// The one match-begin exchange of the process that may still be answered. A second request is
// only sent once the first has ended without success: each accepted request opens a match and
// charges its fee, so a slow reply must not turn into two matches.
struct MatchBeginExchange {
  // Weak, so this record does not keep a finished request alive. Once the request is destroyed,
  // Pending() is false even if neither handler has run.
  std::weak_ptr<APIRequest> request;
  bool inFlight = false;
  double sentAt = 0;
  bool Pending() const {
    // Uses real time, which pausing or scaling game time does not affect. A request sent at 100 s
    // stops counting as pending at 145 s.
    return inFlight && !request.expired() && Time::realtimeSinceStartup() - sentAt < kMatchBeginInFlightLimit;
  }
};
// One instance for the process, shared by the panels of both scenes, so a panel created during the
// handover sees the request its predecessor sent.
MatchBeginExchange& Exchange() {
  static MatchBeginExchange exchange;
  return exchange;
}

}  // namespace

const std::array<std::string, 7> MatchingUI::rivalNames{"John", "Grace", "Tom", "Ben", "Angela", "Sofia", "Babala"};

const MatchingUI::Table& MatchingUI::NotificationTable() {
  static const Table table{{NotificationExtansion::MSGT_MatchInfoResponce, &MatchingUI::OnMatchInfoResponce}};
  return table;
}

void MatchingUI::ResolveReferences() {
  Transform* t = transform();
  WidgetLookup::Component(txt_title, t, "title");
  WidgetLookup::Component(txt_timer, t, "timer_txt");
  WidgetLookup::Component(img_self_head, t, "self_head");
  WidgetLookup::Component(txt_self_nick, t, "self_head/nick");
  WidgetLookup::Component(img_rival_head, t, "rival_head");
  WidgetLookup::Component(txt_rival_nick, t, "rival_head/nick");
  WidgetLookup::Component(img_win_icon, t, "win_currency/win_currency_img");
  WidgetLookup::Component(txt_win_value, t, "win_currency/win_currency_txt");
  WidgetLookup::Component(img_cost_icon, t, "cost_des/icon_img");
  WidgetLookup::Component(txt_cost_value, t, "cost_des/value_txt");
}

void MatchingUI::Awake() {
  ResolveReferences();
  // Registers for the same message that NotificationTable maps to OnMatchInfoResponce; the two
  // lists have to stay in step.
  NotificationExtansion::AddObserver(this, {NotificationExtansion::MSGT_MatchInfoResponce});
}

void MatchingUI::Init() {
  ResolveReferences();
  LayerBase::Init();
  // Comes last because a successful handover opens the panel at once, which needs the widgets and
  // the base set-up.
  ResumeHandover();
}

// --- opening ---------------------------------------------------------------------------------

void MatchingUI::FillRoom() {
  // Callers must have set roomItem: OpenUI and ResumeHandover both return before this point when
  // the room is unknown.
  const RoomItem& room = *roomItem;
  UIManager* ui = UIManager::Instance;
  APIManager* api = APIManager::Instance;
  if (img_self_head && ui) img_self_head->SetSprite(ui->GetHeadSprite(-1));
  if (txt_self_nick) txt_self_nick->SetText(api ? api->PlayerData().PlayerNick() : std::string());
  if (txt_title) txt_title->SetText(room.title);
  if (txt_cost_value) txt_cost_value->SetText(NumberText::General(room.fee_amount));
  // Shows the first reward in the list, or 0 when the list is empty.
  if (txt_win_value) txt_win_value->SetText(std::to_string(room.reward_amount.empty() ? 0 : room.reward_amount.front()));
  if (ui) {
    if (img_cost_icon) img_cost_icon->SetSprite(ui->GetCurrencyIcon(room.GetRoomType()));
    if (img_win_icon) img_win_icon->SetSprite(ui->GetCurrencyIcon(room.GetRoomType()));
  }
}

void MatchingUI::OpenUI(int roomId) {
  // A normal opening starts afresh, so a handover left by an earlier matching must not be picked
  // up later.
  handover_.reset();
  rivalKnown_ = false;
  roomItem = APIManager::Instance ? APIManager::Instance->ConfigMgr().GetRoomItem(roomId) : nullptr;
  // An unknown room still opens the panel, but no countdown starts and no match is requested.
  if (!roomItem) {
    GameLog::Error("Error:unknown roomID:" + std::to_string(roomId));
    LayerBase::OpenUI();
    return;
  }
  APIManager::Instance->PlayerData().SetCurrentMatchRoomID(roomId);
  const bool cannotExit = roomItem->info && roomItem->info->cannotExit == 1;
  // The back button is set on each opening because an earlier matching may have hidden it.
  if (btn_back) btn_back->gameObject()->SetActive(!cannotExit);
  if (btn_start_now) btn_start_now->gameObject()->SetActive(true);
  IsLoadGame = false;
  currentTimer = roomItem->info ? roomItem->info->waitingTime : 0;
  FillRoom();
  // Until the first step: the value that step will show.
  if (txt_timer) txt_timer->SetText(NumberText::D2(std::max(currentTimer - 1, 0)));
  // Both steps are cancelled before they are started, so reopening an open panel does not leave
  // two countdowns running side by side.
  CancelInvoke(kRandomRivalsName);
  CancelInvoke(kUpdateTimerName);
  InvokeRepeating(kRandomRivalsName, [this] { RandomRivalsInfo(); }, kNextFrame, kRivalStep);
  // The first step runs almost at once and already takes one off. With a waiting time of 10 the
  // label reads 09 straight away, 05 about four seconds later, 02 after seven and 00 after nine.
  InvokeRepeating(kUpdateTimerName, [this] { UpdateTimer(); }, kNextFrame, kTimerStep);
  LayerBase::OpenUI();
}

// Continues a matching that the previous scene's panel handed over. Returns false, leaving the
// panel as it was, when there is no handover, when it is too old or when its room is unknown.
bool MatchingUI::ResumeHandover() {
  if (!handover_) return false;
  Handover h = *handover_;
  // Cleared before the checks, so a handover is used at most once even when it is rejected.
  handover_.reset();
  const int64_t age = Time::frameCount() - h.frame;
  // A handover stored in frame 100 is accepted in frames 100 to 103. A negative age is refused
  // too.
  if (age < 0 || age > kHandoverFrames) return false;
  roomItem = APIManager::Instance ? APIManager::Instance->ConfigMgr().GetRoomItem(h.roomId) : nullptr;
  if (!roomItem) return false;
  currentTimer = h.currentTimer;
  currentRivalIndex = h.currentRivalIndex;
  // The game was already started by the old panel; with this set, UpdateTimer does not load it a
  // second time and closes normally at 00.
  IsLoadGame = true;
  rivalKnown_ = false;
  if (btn_back) btn_back->gameObject()->SetActive(false);
  FillRoom();
  ShowTimer();
  const auto& match = APIManager::Instance->PlayerData().MatchInfoData();
  // The rival may have arrived before this panel could listen for the message, so it is read from
  // the player data here instead of being waited for.
  if (State() == GameState::MatchEnd && match && match->rival) {
    OnMatchInfoResponce();
  } else {
    // Keeps the name the old panel last showed, so the change of scene is not visible. The modulo
    // keeps the index inside the name list.
    ShowRival(currentRivalIndex, rivalNames[static_cast<size_t>(currentRivalIndex) % rivalNames.size()]);
    InvokeRepeating(kRandomRivalsName, [this] { RandomRivalsInfo(); }, kRivalStep, kRivalStep);
  }
  // The old panel's next step would have come one second after its last one.
  InvokeRepeating(kUpdateTimerName, [this] { UpdateTimer(); }, kTimerStep, kTimerStep);
  // Already covering the screen when the scene appears: no slide.
  const CloseType authored = closeType;
  // Changed just for this one opening and restored right after, so that later closing uses the
  // designer's setting.
  closeType = CloseType::normal;
  LayerBase::OpenUI();
  closeType = authored;
  return true;
}

void MatchingUI::CloseUI() {
  CancelInvoke(kRandomRivalsName);
  CancelInvoke(kUpdateTimerName);
  LayerBase::CloseUI();
}

// --- the two repeating steps -----------------------------------------------------------------

void MatchingUI::RandomRivalsInfo() {
  const int count = static_cast<int>(rivalNames.size());
  int index = drawRivalIndex ? drawRivalIndex() : Random::Range(0, count);
  // Brings any value from a replaced draw into 0..6: -1 becomes 6 and 9 becomes 2.
  index = ((index % count) + count) % count;
  // The same index twice would look as if the cycling had stalled, so a repeat moves on to the
  // next one: 6 drawn after 6 becomes 0.
  if (index == currentRivalIndex) index = (index + 1) % count;
  currentRivalIndex = index;
  ShowRival(index, rivalNames[static_cast<size_t>(index)]);
}

void MatchingUI::ShowRival(int headIndex, const std::string& name) {
  if (img_rival_head && UIManager::Instance) img_rival_head->SetSprite(UIManager::Instance->GetHeadSprite(headIndex));
  if (txt_rival_nick) txt_rival_nick->SetText(name);
}

void MatchingUI::ShowTimer() {
  if (txt_timer) txt_timer->SetText(NumberText::D2(currentTimer));
}

// One countdown step. The thresholds are tested from high to low and each needs the state left by
// the one before. They are upper bounds and not exact values, so a step that finds the match not
// ready is tried again on the next one.
void MatchingUI::UpdateTimer() {
  if (currentTimer > 0) --currentTimer;
  ShowTimer();
  if (currentTimer > 5) return;
  // While the state is still Init, every step from 5 down calls this again. SendMatchBegin reuses
  // a pending request, so a new one goes out only after the last has failed or lapsed.
  if (State() == GameState::Init) {
    if (btn_back) btn_back->gameObject()->SetActive(false);
    SendMatchBegin(false);
  }
  if (currentTimer > 2) return;
  // IsLoadGame makes this happen once. If the match begins late, the load happens at 1 or 0
  // instead of 2.
  if (!IsLoadGame && (State() == GameState::MatchBegin || State() == GameState::MatchEnd)) OnLoadGame();
  if (currentTimer > 0) return;
  // The panel closes before the guide opens, so the guide is not covered by it.
  if (IsLoadGame) {
    CloseUI();
    OnEnterGame();
    SendEnterGameEvent();
  } else {
    // The lobby is opened by ExitMatching first, so the message box opens after it.
    ExitMatching();
    if (MessageBoxUI* box = Panel<MessageBoxUI>()) box->OpenUI(MsgBoxType::MatchAbnormal);
  }
}

// Asks the server to begin the match, or joins the request already under way. With shortenOnReply,
// success also cuts the remaining wait to 3 seconds.
void MatchingUI::SendMatchBegin(bool shortenOnReply) {
  APIManager* api = APIManager::Instance;
  if (!api || !roomItem) return;
  MatchBeginExchange& ex = Exchange();
  // The lock keeps the request alive while handlers are added. It is null if nothing is pending,
  // and then a new request is sent.
  std::shared_ptr<APIRequest> request = ex.Pending() ? ex.request.lock() : nullptr;
  if (!request) {
    request = api->RequestMatchBegin(roomItem->id, roomItem->ToJson().dump());
    ex.request = request;
    ex.inFlight = true;
    ex.sentAt = Time::realtimeSinceStartup();
    // Copied out because the handler may run after this panel and its roomItem are gone; neither
    // base handler touches the panel.
    const int roomId = roomItem->id;
    request->AddSuccessedHandler([roomId](const nlohmann::ordered_json&) {
      Exchange().inFlight = false;
      const auto* match = APIManager::Instance ? APIManager::Instance->PlayerData().MatchInfoData().get() : nullptr;
      if (match && match->mine)
        AppEvents::Emit("matched", {{"game_id", match->mine->game_id}, {"seed", match->mine->seed}, {"room", roomId}});
    });
    request->AddFailedHandler([](int64_t code, const std::string&) {
      // Clearing the flag lets the next countdown step send a new request.
      Exchange().inFlight = false;
      GameLog::Error(">>>>>match begin failed with code " + std::to_string(code));
    });
  }
  if (shortenOnReply) {
    // A handle, not a raw pointer: the reply may come after the panel was destroyed or closed, and
    // then nothing is shortened.
    auto self = handle<MatchingUI>();
    request->AddSuccessedHandler([self](const nlohmann::ordered_json&) {
      MatchingUI* panel = self.get();
      if (!panel || !panel->IsOpen) return;
      // Only ever shortens: 20 becomes 3, while 2 stays 2.
      if (panel->currentTimer > 3) {
        panel->currentTimer = 3;
        panel->ShowTimer();
      }
    });
  }
}

// Before the match has begun, this sends the request early and waits for its success to shorten
// the countdown. After that, the countdown drops to 3 directly, so the next step reaches 2 and
// starts the game.
void MatchingUI::OnStartNow() {
  if (State() == GameState::Init) {
    if (btn_back) btn_back->gameObject()->SetActive(false);
    SendMatchBegin(true);
  } else if (currentTimer > 3) {
    currentTimer = 3;
    ShowTimer();
  }
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
}

void MatchingUI::OnMatchInfoResponce() {
  GameLog::Log(">>>>>matching: the rival is known");
  // Stopped before the real rival is shown, otherwise the next cycling step would overwrite it
  // with a made-up name.
  CancelInvoke(kRandomRivalsName);
  rivalKnown_ = true;
  const auto& match = APIManager::Instance ? APIManager::Instance->PlayerData().MatchInfoData() : nullptr;
  if (!match || !match->rival) return;
  ShowRival(match->rival->head_index, match->rival->name);
}

// --- the game --------------------------------------------------------------------------------

void MatchingUI::OnLoadGame() {
  // State first: a scene load outside a frame replaces this panel's scene at once.
  IsLoadGame = true;
  if (btn_back) btn_back->gameObject()->SetActive(false);
  // Inside the game scene the game can start in place and this panel keeps counting. From any
  // other scene the countdown has to move with the load.
  if (IsGameSceneActive()) {
    if (GamePlayManager* game = GamePlayManager::instance.get()) game->StartGame();
  } else if (Engine::Exists()) {
    // Stored before LoadScene, since the new panel's Init may already run inside that call.
    handover_ = Handover{roomItem ? roomItem->id : 0, currentTimer, currentRivalIndex, Time::frameCount()};
    Engine::Get().Scenes().LoadScene(kGameScene);
  }
}

void MatchingUI::OnEnterGame() {
  // Only a player still marked for the new-player guide gets the tutorial over the game.
  if (APIManager::Instance && APIManager::Instance->PlayerData().IsNewPlayerGuide())
    if (GameGuideUI* guide = Panel<GameGuideUI>()) guide->OpenUI();
}

void MatchingUI::SendEnterGameEvent() {
  if (!roomItem) return;
  nlohmann::ordered_json e = nlohmann::ordered_json::object();
  e["event_name"] = "enter_game";
  e["event_id"] = "1";
  e["event_cost_type"] = roomItem->fee_currency;
  e["event_cost"] = NumberText::General(roomItem->fee_amount);
  if (NetworkManager* analytics = NetworkManager::EnsureInstance()) analytics->SendGameEvent(e.dump());
}

bool MatchingUI::OnBackKey() {
  // Goes through the button's own click, so the key does what the button does and nothing while it
  // is hidden. The key counts as handled either way.
  if (btn_back && btn_back->gameObject()->activeInHierarchy()) btn_back->Click();
  return true;
}

void MatchingUI::ExitMatching() {
  CloseUI();
  // Once the match has begun its exchange is left alone; the exit is merely logged.
  if (State() == GameState::MatchBegin || State() == GameState::MatchEnd) {
    GameLog::Error(">>>>>matching left after the match began");
  } else if (APIManager* api = APIManager::Instance) {
    // The player is told the match failed: a match-begin reply still on its way is not kept,
    // and the next matching asks anew for the room it is opened for.
    api->DropPendingMatchBegin();
    Exchange() = MatchBeginExchange{};
  }
  // Passing false keeps the lobby's record check from resuming a match right after the player has
  // left one.
  if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) lobby->OpenUI(false);
}

}  // namespace bd
