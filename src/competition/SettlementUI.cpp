/*
 * Shows the result of a match, claims decided matches and leads back to the lobby. OpenUI stores
 * the match record, completes its room, fills the widgets through InitUI and opens the layer; only
 * then does it post the claim and report to the trackers. OnNext closes the panel, and CloseUI
 * opens the lobby once per showing, guarded by shown_. The record in mainData is shared with the
 * caller, so the room filled in here is visible there too.
 */
#include "competition/SettlementUI.h"

#include <chrono>
#include <ctime>

#include "competition/GameLobbyUI.h"
#include "competition/NumberText.h"
#include "competition/WidgetLookup.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/APIManager.h"
#include "net/NetworkManager.h"
#include "persistence/PlayerInfo.h"
#include "sdk/TrackerManager.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {

// A room with this id yields no income and has tracker events of its own instead of the win and
// lose ones.
constexpr int kTutorialRoomId = 1;

// Today's date in the device's time zone, day first. The ten characters and their terminator fit
// the buffer; a longer format needs a larger one, since strftime leaves the content undefined when
// it runs out of room.
std::string LocalDate() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d/%m/%Y", &local);
  return buf;
}

// Fills one place of the ranking. Each widget is tested on its own, so a missing one does not keep
// the others from being filled. The callers pass -1 as headIndex for the player's own picture.
void Place(Image* head, Text* nick, Text* score, int headIndex, const std::string& name, const std::string& points) {
  if (head && UIManager::Instance) head->SetSprite(UIManager::Instance->GetHeadSprite(headIndex));
  if (nick) nick->SetText(name);
  if (score) score->SetText(points);
}

}  // namespace

const char* SettlementUI::TypeName(SettlementType type) {
  switch (type) {
    case SettlementType::vectory: return "vectory";
    case SettlementType::failure: return "failure";
    case SettlementType::waiting: return "waiting";
  }
  // Reached only by a value outside the three enumerators, such as one cast from an integer.
  return "unknown";
}

// Called from Awake, Init and InitUI. Repeating it is harmless, because a slot already filled is
// kept.
void SettlementUI::ResolveReferences() {
  Transform* t = transform();
  WidgetLookup::Object(obj_1st, t, "1st");
  WidgetLookup::Component(img_1st_currency_icon, t, "1st/currency_icon");
  WidgetLookup::Component(txt_1st_currency_value, t, "1st/currency_value");
  WidgetLookup::Object(obj_2nd, t, "2nd");
  WidgetLookup::Object(obj_waiting, t, "waiting");
  WidgetLookup::Component(img_waiting_currency_icon, t, "waiting/currency_icon");
  WidgetLookup::Component(txt_waiting_currency_value, t, "waiting/currency_value");
  WidgetLookup::Component(img_1st_head, t, "1st_head");
  WidgetLookup::Component(txt_1st_nick, t, "1st_nick");
  WidgetLookup::Component(txt_1st_score, t, "1st_score");
  WidgetLookup::Component(img_2nd_head, t, "2nd_head");
  WidgetLookup::Component(txt_2nd_nick, t, "2nd_nick");
  WidgetLookup::Component(txt_2nd_score, t, "2nd_score");
  WidgetLookup::Component(img_cost_currency_icon, t, "cost_des/icon_img");
  WidgetLookup::Component(txt_cost_currency_value, t, "cost_des/value_txt");
  WidgetLookup::Component(txt_date, t, "date_txt");
  WidgetLookup::Component(txt_levelID, t, "level_id_txt");
}

void SettlementUI::Awake() { ResolveReferences(); }

void SettlementUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

// Null when the record has no room and there is no client to ask, so callers must test the result.
std::shared_ptr<RoomItem> SettlementUI::Room() const {
  if (mainData && mainData->room_params) return mainData->room_params;
  // A match record without its room: the room chosen for matching.
  return APIManager::Instance ? APIManager::Instance->PlayerData().CurrentMatchRoom() : nullptr;
}

// Works out the income from the pot, fee times player count. With a fee of 5, two players and a
// total reward of 8, the pot is 10: a win gives 2, and a loss with match.win at 0 gives the whole
// 10. When it returns false, amount is left untouched.
bool SettlementUI::IncomeOf(SettlementType type, const MatchInfo& match, float& amount) {
  const RoomItem* room = match.room_params.get();
  if (!room || room->id == kTutorialRoomId || room->GetRoomType() != CurrencyType::money) return false;
  const float pot = room->fee_amount * static_cast<float>(room->player_count);
  if (type == SettlementType::vectory) {
    amount = pot - static_cast<float>(room->GetTotalRewardAmount());
    return true;
  }
  if (type == SettlementType::failure && match.win == 0) {
    amount = pot;
    return true;
  }
  return false;
}

void SettlementUI::OpenUI(SettlementType type, std::shared_ptr<MatchInfo> data) {
  mainData = std::move(data);
  if (!mainData) return;
  // InitUI and IncomeOf read the room straight from the record, so the fallback room has to be
  // stored there before they run.
  if (!mainData->room_params) mainData->room_params = Room();
  InitUI(type);
  shown_ = true;
  LayerBase::OpenUI();

  const int gameId = mainData->mine ? mainData->mine->game_id : 0;
  AppEvents::Emit("settlement", {{"type", TypeName(type)}, {"game_id", gameId}});

  APIManager* api = APIManager::Instance;
  // A waiting settlement posts no claim. The tutorial room does, because its early return comes
  // further down.
  if (api && (type == SettlementType::vectory || type == SettlementType::failure)) {
    auto claim = api->PostClaim(gameId);
    // Both handlers capture only the game id, by value, so a reply that arrives after the panel
    // has closed does not depend on it or its match record.
    claim->AddSuccessedHandler([gameId](const nlohmann::ordered_json&) {
      AppEvents::Emit("balance", {{"gold", PlayerInfo::PlayerGold()},
                                  {"money", PlayerInfo::PlayerMoney()},
                                  {"game_id", gameId}});
    });
    claim->AddFailedHandler([gameId](int64_t code, const std::string&) {
      GameLog::Error(">>>>>claim of game " + std::to_string(gameId) + " failed with code " + std::to_string(code));
    });
  }

  const RoomItem* room = mainData->room_params.get();
  const int roomId = room ? room->id : 0;
  // Returns before the win, lose and income reports, which are meant for the other rooms.
  if (roomId == kTutorialRoomId) {
    TrackerManager::TutorialGameRanking();
    return;
  }
  if (type == SettlementType::vectory) TrackerManager::BattleWin(roomId);
  else if (type == SettlementType::failure) TrackerManager::BattleLose(roomId);
  float income = 0;
  if (IncomeOf(type, *mainData, income))
    if (NetworkManager* analytics = NetworkManager::EnsureInstance())
      analytics->PurchaseWorth(std::to_string(gameId), "income", "2", NumberText::General(income));
}

// Fills the widgets for the given state without opening the panel. Missing parts of the record
// fall back to zeros, empty names and the chips currency.
void SettlementUI::InitUI(SettlementType type) {
  ResolveReferences();
  if (!mainData) return;
  const MatchInfo& m = *mainData;
  const RoomItem* room = m.room_params.get();
  const CurrencyType currency = room ? room->GetRoomType() : CurrencyType::chips;
  UIManager* ui = UIManager::Instance;
  SpritePtr icon = ui ? ui->GetCurrencyIcon(currency) : nullptr;
  // Shows the first reward amount only, or 0 without a room or with an empty list; IncomeOf works
  // with the total instead.
  const std::string reward = std::to_string(room && !room->reward_amount.empty() ? room->reward_amount.front() : 0);

  const LoginResponce* login = APIManager::Instance ? APIManager::Instance->PlayerData().LoginData().get() : nullptr;
  const std::string myName = login ? login->name : std::string();
  const std::string myScore = std::to_string(m.mine ? m.mine->score : 0);
  const int rivalHead = m.rival ? m.rival->head_index : 0;
  const std::string rivalName = m.rival ? m.rival->name : std::string();
  const std::string rivalScore = std::to_string(m.rival ? m.rival->score : 0);

  // The first place goes to the winner: the player on a win, the rival on a loss. The cases set
  // all three state objects, so nothing stays visible from an earlier showing.
  switch (type) {
    case SettlementType::vectory:
      WidgetLookup::SetActive(obj_1st, true);
      WidgetLookup::SetActive(obj_2nd, false);
      WidgetLookup::SetActive(obj_waiting, false);
      if (img_1st_currency_icon) img_1st_currency_icon->SetSprite(icon);
      if (txt_1st_currency_value) txt_1st_currency_value->SetText(reward);
      Place(img_1st_head, txt_1st_nick, txt_1st_score, -1, myName, myScore);
      Place(img_2nd_head, txt_2nd_nick, txt_2nd_score, rivalHead, rivalName, rivalScore);
      break;
    case SettlementType::failure:
      WidgetLookup::SetActive(obj_1st, false);
      WidgetLookup::SetActive(obj_2nd, true);
      WidgetLookup::SetActive(obj_waiting, false);
      Place(img_1st_head, txt_1st_nick, txt_1st_score, rivalHead, rivalName, rivalScore);
      Place(img_2nd_head, txt_2nd_nick, txt_2nd_score, -1, myName, myScore);
      break;
    case SettlementType::waiting:
      WidgetLookup::SetActive(obj_1st, false);
      WidgetLookup::SetActive(obj_2nd, false);
      WidgetLookup::SetActive(obj_waiting, true);
      if (img_waiting_currency_icon) img_waiting_currency_icon->SetSprite(icon);
      if (txt_waiting_currency_value) txt_waiting_currency_value->SetText(reward);
      Place(img_1st_head, txt_1st_nick, txt_1st_score, -1, myName, myScore);
      // While the result is open the player takes the first slot provisionally, and the rival's
      // score is masked whatever the record holds.
      Place(img_2nd_head, txt_2nd_nick, txt_2nd_score, rivalHead, rivalName, "???");
      break;
  }
  if (txt_date) txt_date->SetText("DATE: " + LocalDate());
  if (txt_levelID) txt_levelID->SetText("ID: " + std::to_string(m.mine ? m.mine->game_id : 0));
  if (img_cost_currency_icon) img_cost_currency_icon->SetSprite(icon);
  if (txt_cost_currency_value) txt_cost_currency_value->SetText(NumberText::General(room ? room->fee_amount : 0.0f));
}

void SettlementUI::CloseUI() {
  // The flag is read and cleared before the base class closes the layer, so a nested or repeated
  // call finds it false and stops before the lobby.
  const bool wasShown = shown_;
  shown_ = false;
  LayerBase::CloseUI();
  // Closing again while the slide-out runs (another full-screen panel finished opening) must
  // not open the lobby a second time.
  if (!wasShown) return;
  if (GameLobbyUI* lobby = UIManager::Instance ? UIManager::Instance->GetSubPanel<GameLobbyUI>() : nullptr)
    lobby->OpenUI(false);
}

void SettlementUI::OnNext() {
  GameLog::Log(">>>>>settlement: go on");
  // Taken before CloseUI, so the tutorial event at the end does not depend on what closing does to
  // the match record.
  const int roomId = mainData && mainData->room_params ? mainData->room_params->id : 0;
  CloseUI();
  if (SoundManager* sound = SoundManager::instance) {
    sound->PlaySingle(sound->btnSfx, 1.0f);
    sound->CheckOutBgm(true);
  }
  if (roomId == kTutorialRoomId) TrackerManager::TutorialGameRankingClickNext();
}

}  // namespace bd
