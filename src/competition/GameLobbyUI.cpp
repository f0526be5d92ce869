/*
 * Runs the lobby: the player's balances, the match, record and shop pages, and the pickup of games
 * left unfinished or decided in the meantime. Opening refreshes the display, checks the records
 * already held and requests new ones; the reply arrives as a notification, which rebuilds the
 * record list and checks again. An unfinished record first becomes the current match and is then
 * resumed in the game or on the result panel, while a decided one opens its settlement. Room entry
 * and shop presses are tested against local balances and configuration before another panel takes
 * over. Callbacks hold a handle to the lobby, since they may outlive it.
 */
#include "competition/GameLobbyUI.h"

#include <optional>
#include <string>

#include "bridge/iOSLocationManager.h"
#include "competition/ArenaRoomItemUI.h"
#include "competition/BalanceNotEnoughUI.h"
#include "competition/GameCompleteUI.h"
#include "competition/GameRecordItemUI.h"
#include "competition/LoginBonusUI.h"
#include "competition/MatchingUI.h"
#include "competition/SettlementUI.h"
#include "competition/WidgetLookup.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "sdk/TrackerManager.h"
#include "competition/NumberText.h"
#include "ui/LocalizedText.h"
#include "ui/MessageBoxUI.h"
#include "ui/NotificationExtansion.h"
#include "ui/SoundManager.h"
#include "ui/Toast.h"
#include "ui/UIManager.h"
#include "ui/WaitingMsgBoxUI.h"
#include "ui/WaitingUI.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

using namespace engine;

namespace {

// Both compared with the active scene's name and passed to the loader; if the two differed,
// OnLoadGame would reload the scene instead of restarting the game in it.
constexpr const char* kGameScene = "GameScene";

// Null without a UI manager, which is why each use tests the pointer.
template <class T>
T* Panel() {
  return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
}

void ButtonSound() {
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
}


// The content of the first scroll view below a page.
Transform* ScrollContent(GameObject* page) {
  if (!page) return nullptr;
  ScrollRect* scroll = page->GetComponentInChildren<ScrollRect>(true);
  RectTransform* content = scroll ? scroll->content() : nullptr;
  return content ? content->transform() : nullptr;
}

// A record without room data counts as 0, so its game is resumed and not given up.
int RoomCannotExit(const MatchInfo& m) {
  return m.room_params && m.room_params->info ? m.room_params->info->cannotExit : 0;
}

bool IsGameSceneActive() {
  if (!Engine::Exists()) return false;
  Scene* active = Engine::Get().Scenes().ActiveScene();
  return active && active->name() == kGameScene;
}

}  // namespace

// Built once, on the first call. A further message needs an entry here and a place in the list
// that Awake passes to AddObserver.
const GameLobbyUI::Table& GameLobbyUI::NotificationTable() {
  static const Table table{{NotificationExtansion::MSGT_GameRecordResponce, &GameLobbyUI::OnGameRecordResponce}};
  return table;
}

void GameLobbyUI::ResolveReferences() {
  Transform* t = transform();
  WidgetLookup::Component(txt_user_nick, t, "user_nick");
  WidgetLookup::Component(txt_user_id, t, "user_id");
  WidgetLookup::Component(txt_gold_value, t, "gold_value");
  WidgetLookup::Component(txt_money_value, t, "money_value");
  WidgetLookup::Component(Img_user_head, t, "user_head");
  WidgetLookup::Object(obj_match, t, "obj_match");
  WidgetLookup::Object(obj_money_item01, t, "obj_match/money_match");
  WidgetLookup::Object(obj_money_item02, t, "obj_match/money_match2");
  // Needs obj_match from the lookup above, so the order matters; a content transform that is
  // already set is kept.
  if (!tran_match_content) tran_match_content = ScrollContent(obj_match);
  WidgetLookup::Object(obj_shop, t, "obj_shop");
  WidgetLookup::Component(btn_login_bonus, t, "obj_shop/btn_login_bonus");
  WidgetLookup::Object(obj_login_bonus_tips, t, "obj_shop/btn_login_bonus/img_new_tips");
  WidgetLookup::Object(obj_login_bonus_tips_tglBtn, t, "img_tips_tgl");
  WidgetLookup::Object(obj_record, t, "obj_record");
  if (!tra_record_content) tra_record_content = ScrollContent(obj_record);
  WidgetLookup::Component(txt_rating, t, "obj_record/rating_txt");
  WidgetLookup::Component(tgl_match, t, "page_btn_group/match_btn");
  WidgetLookup::Component(tgl_shop, t, "page_btn_group/shop_btn");
  // Labels run parallel to the buttons, index for index. With five buttons and two labels set, the
  // list grows to five, entries 2 to 4 are taken from their buttons and the two given ones stay.
  if (txt_shop_btns.size() < btn_shopItems.size()) {
    txt_shop_btns.resize(btn_shopItems.size(), nullptr);
    for (size_t i = 0; i < btn_shopItems.size(); ++i)
      if (!txt_shop_btns[i] && btn_shopItems[i])
        txt_shop_btns[i] = btn_shopItems[i]->gameObject()->GetComponentInChildren<Text>(true);
  }
}

void GameLobbyUI::Awake() {
  ResolveReferences();
  // A second pass would add another listener to each shop button, and one press would then start
  // the purchase twice.
  if (hooked_) return;
  hooked_ = true;
  auto self = handle<GameLobbyUI>();
  // The click listeners go through this member and not straight to OnCallRecharge, so the callback
  // in place at the time of the press is the one that runs.
  btnCB = [self](int index) {
    if (GameLobbyUI* lobby = self.get()) lobby->OnCallRecharge(index);
  };
  for (size_t i = 0; i < btn_shopItems.size(); ++i) {
    if (!btn_shopItems[i]) continue;
    // Copied into the listener by value; it is the button's position and later selects the charge
    // of the same index.
    const int index = static_cast<int>(i);
    btn_shopItems[i]->onClick.AddListener([self, index] {
      if (GameLobbyUI* lobby = self.get(); lobby && lobby->btnCB) lobby->btnCB(index);
    });
  }
  NotificationExtansion::AddObserver(this, {NotificationExtansion::MSGT_GameRecordResponce});
}

void GameLobbyUI::Init() {
  ResolveReferences();
  LayerBase::Init();
  if (UIManager* ui = UIManager::Instance) {
    auto self = handle<GameLobbyUI>();
    // Turns a member function into a callback that looks the lobby up when it runs and does
    // nothing if the lobby is gone.
    auto call = [self](void (GameLobbyUI::*fn)()) {
      return [self, fn] {
        if (GameLobbyUI* lobby = self.get()) (lobby->*fn)();
      };
    };
    ui->RegisterGoldRefresh(call(&GameLobbyUI::RefreshGold), this);
    ui->RegisterMoneyRefresh(call(&GameLobbyUI::RefreshMoney), this);
    ui->RegisterHeadRefresh(call(&GameLobbyUI::RefreshHead), this);
    ui->RegisterNickRefresh(call(&GameLobbyUI::RefreshNick), this);
  }
  // Exactly one page is left visible, the match page, so the toggle below has to agree with it.
  WidgetLookup::SetActive(obj_record, false);
  WidgetLookup::SetActive(obj_shop, false);
  WidgetLookup::SetActive(obj_match, true);
  // The pages are set just above; the toggle follows without its handler (and its click sound).
  if (tgl_match) tgl_match->SetIsOnWithoutNotify(true);
  // Makes the next visit to the shop page set up its buttons and prices again.
  Is_shop_Loaded = false;
}

// --- opening ---------------------------------------------------------------------------------

void GameLobbyUI::OpenUI(bool IsContinueGame) {
  RefreshHead();
  RefreshNick();
  RefreshGold();
  RefreshMoney();
  RefreshLoginBonus();
  LayerBase::OpenUI();
  // Acts on the records already held, so a game can be resumed without waiting for the server.
  // IsContinueGame matters for this check alone; the one after the reply passes false.
  CheckRecordStatus(IsContinueGame);
  // The records held may be from before the last game: ask again, and the reply's record check
  // opens (and claims) every game decided since, one settlement after the other.
  if (APIManager* api = APIManager::Instance) api->GetGameRecorde();
  TrackerManager::GamelistUI();
  // Asked for at each opening, because the configuration may have been absent the last time; once
  // the list is built the call returns at once.
  LoadMatchGamelist();
}

void GameLobbyUI::RefreshHead() {
  if (Img_user_head && UIManager::Instance) Img_user_head->SetSprite(UIManager::Instance->GetHeadSprite(-1));
  // The id is written here and in RefreshNick, so either refresh alone brings it up to date.
  if (txt_user_id && APIManager::Instance)
    txt_user_id->SetText("ID: " + std::to_string(APIManager::Instance->PlayerData().PlayerID()));
}

void GameLobbyUI::RefreshNick() {
  if (!APIManager::Instance) return;
  if (txt_user_nick) txt_user_nick->SetText(APIManager::Instance->PlayerData().PlayerNick());
  if (txt_user_id) txt_user_id->SetText("ID: " + std::to_string(APIManager::Instance->PlayerData().PlayerID()));
}

void GameLobbyUI::RefreshGold() {
  if (txt_gold_value) txt_gold_value->SetText(GameTool::SimplifyNumber(PlayerInfo::PlayerGold()));
}

void GameLobbyUI::RefreshMoney() {
  if (txt_money_value) txt_money_value->SetText(NumberText::F1(PlayerInfo::PlayerMoney()));
}

void GameLobbyUI::RefreshLoginBonus() {
  const LoginResponce* login = APIManager::Instance ? APIManager::Instance->PlayerData().LoginData().get() : nullptr;
  // Missing login data counts as no bonus: the button is then disabled and both hints are hidden,
  // just as after a claim.
  const bool available = login && login->login_reward_claimed == 0;
  if (btn_login_bonus) btn_login_bonus->SetInteractable(available);
  WidgetLookup::SetActive(obj_login_bonus_tips, available);
  WidgetLookup::SetActive(obj_login_bonus_tips_tglBtn, available);
}

// --- the record check ------------------------------------------------------------------------

void GameLobbyUI::CheckRecordStatus(bool IsContinueGame) {
  APIManager* api = APIManager::Instance;
  if (!api) return;
  // The player data picks at most one record to act on. The flag is passed through unchanged and
  // has no other use in this method.
  std::shared_ptr<MatchInfo> record = api->PlayerData().CheckGameRecord(IsContinueGame);
  if (!record || !record->mine) return;
  const int status = record->mine->status;
  const int gameId = record->mine->game_id;
  const bool cannotExit = RoomCannotExit(*record) == 1;
  GameLog::Log(">>>>>lobby record check: game " + std::to_string(gameId) + " status " + std::to_string(status));

  // Sorts out what needs no resuming. Statuses 1 to 3 leave the switch only when the room can be
  // left; 5 shows a settlement and returns, and any other status needs nothing from the lobby.
  switch (status) {
    case 1:
    case 2:
    case 3:
      if (cannotExit) {
        GameLog::Log(">>>>>lobby record check: giving up game " + std::to_string(gameId));
        // A game in a room marked cannotExit is not resumed: it is given up on the server and the
        // lobby stays as it is.
        api->PostGiveUPGame(gameId);
        return;
      }
      break;
    case 5: {
      // The same rule as on the result panel: a win value of 1 is a victory, any other a failure.
      SettlementType type = record->win != 1 ? SettlementType::failure : SettlementType::vectory;
      if (SettlementUI* settlement = Panel<SettlementUI>()) settlement->OpenUI(type, record);
      // Has to come before ClaimOtherSettledRecords, which goes through the held records for
      // status 5 and is meant for the games other than the one now on screen.
      api->PlayerData().MarkSettlementShown(*record);
      ClaimOtherSettledRecords();
      return;
    }
    default:
      return;
  }

  if (status == 1) {
    // The match of the record becomes the current one first, so that the result request asks
    // for this game and not for whatever game this run held before (none after a restart).
    api->PlayerData().SetMatchInfoData(record);
    WaitingUI* waiting = Panel<WaitingUI>();
    if (waiting) waiting->OpenUI();
    // Success enters the game, failure only closes the waiting panel and leaves the player in the
    // lobby. Both look the waiting panel up again when the reply comes, since the pointer from
    // above may no longer be valid by then.
    auto self = handle<GameLobbyUI>();
    auto request = api->RequestGetMatchResult();
    request->AddSuccessedHandler([self](const nlohmann::ordered_json&) {
      if (GameLobbyUI* lobby = self.get()) lobby->OnLoadGame();
      if (WaitingUI* w = Panel<WaitingUI>()) w->CloseUI();
    });
    request->AddFailedHandler([](int64_t, const std::string&) {
      if (WaitingUI* w = Panel<WaitingUI>()) w->CloseUI();
    });
  } else if (status == 2) {
    // Status 2 needs no result request: with the match set, the game can be entered directly.
    api->PlayerData().SetMatchInfoData(record);
    OnLoadGame();
  } else if (status == 3) {
    // The result panel totals and posts the score while it opens, so the record must be the
    // current match before OpenUI is called.
    api->PlayerData().SetMatchInfoData(record);
    if (GameCompleteUI* result = Panel<GameCompleteUI>()) result->OpenUI();
  }
}

// Uses the API without a null test: its one caller here, CheckRecordStatus, has already made that
// test, and a new caller has to do the same.
void GameLobbyUI::ClaimOtherSettledRecords() {
  // One settlement is shown at a time; every other game decided meanwhile is claimed at once,
  // so no reward waits for the player to find it in the records.
  APIManager* api = APIManager::Instance;
  for (const auto& record : api->PlayerData().gameRecordData) {
    if (!record || !record->mine || record->mine->status != 5) continue;
    const int gameId = record->mine->game_id;
    GameLog::Log(">>>>>lobby record check: claiming settled game " + std::to_string(gameId));
    // Marked when the claim goes out and not when its reply comes; a failed claim is only logged
    // here.
    api->PlayerData().MarkSettlementShown(*record);
    api->PostClaim(gameId)->AddFailedHandler([gameId](int64_t code, const std::string&) {
      GameLog::Error(">>>>>claim of game " + std::to_string(gameId) + " failed with code " + std::to_string(code));
    });
  }
}

// --- pages -----------------------------------------------------------------------------------

void GameLobbyUI::LoadMatchGamelist() {
  // Builds the room list once. Without a configuration it returns with the flag still unset, so a
  // later opening tries again.
  if (Is_match_loaded) return;
  APIManager* api = APIManager::Instance;
  if (!api || !api->ConfigMgr().ConfigData()) return;
  size_t shown = 0;
  for (const RoomItem& room : api->ConfigMgr().ConfigData()->room) {
    // Such rooms are not offered. The item index counts listed rooms only: if the second of three
    // rooms is skipped, the first and third take items 0 and 1 and leave no gap.
    if (room.info && room.info->cannotExit == 1) continue;
    // The item shares ownership of its own copy and does not point into the configuration's list.
    auto data = std::make_shared<RoomItem>(room);
    ArenaRoomItemUI* item = shown < list_match_items.size() ? list_match_items[shown] : nullptr;
    if (!item) {
      GameObject* clone = tran_match_content ? match_item_template.Instantiate(tran_match_content) : nullptr;
      item = clone ? clone->GetComponent<ArenaRoomItemUI>() : nullptr;
      if (!item) {
        GameLog::Error(">>>>>lobby: the room item template makes no room item");
        break;
      }
      clone->transform()->SetLocalScale({1, 1});
      list_match_items.push_back(item);
    }
    item->InitUI(data);
    item->gameObject()->SetActive(true);
    ++shown;
  }
  // Items beyond the listed rooms are hidden and not destroyed, so they stay in the list in step
  // with their index.
  for (size_t i = shown; i < list_match_items.size(); ++i) list_match_items[i]->gameObject()->SetActive(false);
  Is_match_loaded = true;
}

// Turns the held records into list items, creating an item only when the existing ones run out.
void GameLobbyUI::LoadRecord() {
  APIManager* api = APIManager::Instance;
  if (!api) return;
  ServerPlayerData& data = api->PlayerData();
  // Without new data it asks the server and leaves the page alone; the reply's notification calls
  // this method again. The flag must be set before that notification is sent, or each reply would
  // lead to another request.
  if (!data.gameRecordDataIsNew) {
    api->GetGameRecorde();
    return;
  }
  size_t shown = 0;
  for (const auto& record : data.gameRecordData) {
    if (!record) continue;  // an element that could not be read
    // Counts shown items and not records, so an unreadable record leaves no hole: with the second
    // of three missing, items 0 and 1 are used.
    GameRecordItemUI* item = shown < list_record_items.size() ? list_record_items[shown] : nullptr;
    if (!item) {
      GameObject* clone = tra_record_content ? record_item_template.Instantiate(tra_record_content) : nullptr;
      item = clone ? clone->GetComponent<GameRecordItemUI>() : nullptr;
      if (!item) {
        GameLog::Error(">>>>>lobby: the record item template makes no record item");
        break;
      }
      clone->transform()->SetLocalScale({1, 1});
      list_record_items.push_back(item);
    }
    item->InitUI(record);
    item->gameObject()->SetActive(true);
    ++shown;
  }
  // After ten records and then seven, items 7 to 9 still hold old games and have to be hidden.
  for (size_t i = shown; i < list_record_items.size(); ++i) list_record_items[i]->gameObject()->SetActive(false);
  // The data now counts as used: another call without a fresh reply goes back to the server.
  data.gameRecordDataIsNew = false;
  RefreshRating();
}

void GameLobbyUI::RefreshRating() {
  if (!txt_rating) return;
  const APIManager* api = APIManager::Instance;
  std::optional<int> rating, deviation;
  if (api) {
    // Every record carries the same current rating; the first that has one answers.
    for (const auto& record : api->playerData.gameRecordData) {
      if (!record || !record->mine || !record->mine->rating) continue;
      rating = record->mine->rating;
      deviation = record->mine->rating_deviation;
      break;
    }
  }
  // The label is hidden for a player without a rating and comes back as soon as a record carries
  // one.
  txt_rating->gameObject()->SetActive(rating.has_value());
  if (!rating) return;
  // The deviation is optional. A rating of 1500 with a deviation of 80 fills the localized text in
  // that order; without the deviation the label reads just 1500.
  txt_rating->SetText(deviation ? LocalizedText("string_records_rating", {std::to_string(*rating), std::to_string(*deviation)})
                                : std::to_string(*rating));
}

void GameLobbyUI::LoadShop() {
  // Placed before the early return, so the bonus button is brought up to date on each visit even
  // when the prices are already there.
  RefreshLoginBonus();
  if (Is_shop_Loaded) return;
  const APIConfigData* config =
      APIManager::Instance ? APIManager::Instance->ConfigMgr().ConfigData().get() : nullptr;
  const size_t amounts = config ? config->charge.size() : 0;
  for (size_t i = 0; i < btn_shopItems.size(); ++i) {
    Button* button = btn_shopItems[i];
    if (!button) continue;
    // A button's index is also its charge's index, as OnCallRecharge expects. With six buttons and
    // four charges, buttons 0 to 3 show a price and 4 and 5 are hidden; charges beyond the last
    // button do not appear.
    const bool shown = i < amounts;
    button->gameObject()->SetActive(shown);
    if (shown && i < txt_shop_btns.size() && txt_shop_btns[i])
      txt_shop_btns[i]->SetText("$" + std::to_string(config->charge[i].amount));
  }
  Is_shop_Loaded = true;
}

// Set with notification, unlike in Init, so that the toggle's handler runs and switches the page.
void GameLobbyUI::SelectMatchPage() {
  if (tgl_match) tgl_match->SetIsOn(true);
}

void GameLobbyUI::SelectShop() {
  if (tgl_shop) tgl_shop->SetIsOn(true);
}

// Each page handler shows or hides its own page only. Changing pages therefore needs two calls:
// false for the page left and true for the one entered.
void GameLobbyUI::OnSelectedMatch(bool on) {
  WidgetLookup::SetActive(obj_match, on);
  ButtonSound();
}

void GameLobbyUI::OnSelectedRecord(bool on) {
  WidgetLookup::SetActive(obj_record, on);
  // Always the server's latest: the list held may be the one fetched at log-in. The reply
  // builds the page (OnGameRecordResponce).
  if (on)
    if (APIManager* api = APIManager::Instance) api->GetGameRecorde();
  ButtonSound();
}

void GameLobbyUI::OnSelectedShop(bool on) {
  WidgetLookup::SetActive(obj_shop, on);
  // Filled on entry only; leaving the page just hides it.
  if (on) LoadShop();
  ButtonSound();
}

// The list is rebuilt first, even while the record page is hidden, and the check follows because
// it may open a settlement or start a game. With the lobby closed only the list changes, so a late
// reply can't pull the player out of something else.
void GameLobbyUI::OnGameRecordResponce() {
  LoadRecord();
  // The reply to the opening's own request may come while the lobby still slides in.
  const bool opening = openTwer && openTwer->IsPlaying();
  if (IsOpen || opening) CheckRecordStatus(false);
}

// --- room entry ------------------------------------------------------------------------------

void GameLobbyUI::OnMatchGame(int roomId) {
  // Checks that the room exists and that the player can pay, then hands over to matching. It only
  // compares the fee with the balance and deducts nothing.
  std::shared_ptr<RoomItem> room = APIManager::Instance ? APIManager::Instance->ConfigMgr().GetRoomItem(roomId) : nullptr;
  if (!room) {
    GameLog::Error(">>>>>lobby: unknown room " + std::to_string(roomId));
    return;
  }
  if (room->GetRoomType() == CurrencyType::money) {
    // A fee equal to the balance is enough: with 5.0 in hand a 5.0 room opens, while 4.9 leads to
    // the shortfall panel. The gold branch below follows the same rule.
    if (room->fee_amount > PlayerInfo::PlayerMoney()) {
      if (BalanceNotEnoughUI* shortfall = Panel<BalanceNotEnoughUI>()) shortfall->OpenUI(CurrencyType::money);
      return;
    }
  } else if (room->fee_amount > static_cast<float>(PlayerInfo::PlayerGold())) {
    if (BalanceNotEnoughUI* shortfall = Panel<BalanceNotEnoughUI>()) shortfall->OpenUI(CurrencyType::chips);
    return;
  }
  if (MatchingUI* matching = Panel<MatchingUI>()) matching->OpenUI(roomId);
  ButtonSound();
  // Reached only after the balance test, so a refused entry is not tracked.
  TrackerManager::GamelistClickLevel(roomId);
  TrackerManager::MatchingEnter(roomId);
}

// Returns true on both paths. Outside the game scene closing is enough, because the screen
// underneath is still there.
bool GameLobbyUI::OnBackKey() {
  if (!IsGameSceneActive()) {
    CloseUI();
    return true;
  }
  // Over the game scene the lobby is all there is: the home screen is the way back.
  CloseUI();
  if (Engine::Exists()) Engine::Get().Scenes().LoadScene("HomeScene");
  return true;
}

// Enters the game for the current match, which the caller must have set beforehand. In the game
// scene the running manager starts over without a reload; from elsewhere the scene is loaded.
void GameLobbyUI::OnLoadGame() {
  // Closed first: a scene load outside a frame replaces this panel's scene at once.
  CloseUI();
  if (IsGameSceneActive()) {
    if (GamePlayManager* game = GamePlayManager::instance.get()) game->StartGame();
  } else if (Engine::Exists()) {
    Engine::Get().Scenes().LoadScene(kGameScene);
  }
}

// --- shop ------------------------------------------------------------------------------------

void GameLobbyUI::OnCallRecharge(int index) {
  GameLog::Log(">>>>>shop item " + std::to_string(index));
  ButtonSound();
  const APIConfigData* config =
      APIManager::Instance ? APIManager::Instance->ConfigMgr().ConfigData().get() : nullptr;
  // Rejects an index without a matching charge before any location prompt appears.
  if (!config || index < 0 || index >= static_cast<int>(config->charge.size())) return;
  iOSLocationManager* location = platformIsIOS ? iOSLocationManager::Instance() : nullptr;
  // Only iOS has to know the location first; other platforms, and iOS with a placemark already
  // held, go straight to the region check.
  if (!platformIsIOS || (location && location->locationCLPlacemark)) {
    CheckLocalForShopItem(index);
    return;
  }
  // Kept in a member because the success callback carries no index and arrives later.
  m_SelectedShopItem_index = index;
  WaitingMsgBoxUI* box = Panel<WaitingMsgBoxUI>();
  if (!box) return;
  auto self = handle<GameLobbyUI>();
  // The location request starts only when the box runs this callback. Both outcomes go through the
  // handle, so an answer arriving after the lobby is gone is ignored.
  box->OpenUI(LocalizedText("string_location_msgbox_content"), LocalizedText("string_location_msgbox_title"), [self] {
    iOSLocationManager* loc = iOSLocationManager::Instance();
    if (!loc) return;
    loc->Setup();
    loc->RegistSuc([self] {
      if (GameLobbyUI* lobby = self.get()) lobby->OnGetLocalSuc();
    });
    loc->RegistFailed([self] {
      if (GameLobbyUI* lobby = self.get()) lobby->OnGetLocalFailed();
    });
  });
}

// Closes the prompt and continues with the same region check that a press with a known location
// takes.
void GameLobbyUI::OnGetLocalSuc() {
  if (WaitingMsgBoxUI* box = Panel<WaitingMsgBoxUI>()) box->CloseUI();
  CheckLocalForShopItem(m_SelectedShopItem_index);
}

void GameLobbyUI::OnGetLocalFailed() {
  if (WaitingMsgBoxUI* box = Panel<WaitingMsgBoxUI>()) box->CloseUI();
  if (MessageBoxUI* box = Panel<MessageBoxUI>()) box->OpenUI(MsgBoxType::NetworkError);
}

// The index is tested again because the location answer may come much later than the press, and
// the configuration is read anew here.
void GameLobbyUI::CheckLocalForShopItem(int index) {
  APIManager* api = APIManager::Instance;
  if (!api || !api->ConfigMgr().ConfigData()) return;
  const auto& charges = api->ConfigMgr().ConfigData()->charge;
  if (index < 0 || index >= static_cast<int>(charges.size())) return;
  // An invalid region stops the purchase before the deposit hook is reached.
  if (!api->ConfigMgr().IsValidForMoney()) {
    if (MessageBoxUI* box = Panel<MessageBoxUI>()) box->OpenUI(MsgBoxType::InvalidLocal);
    return;
  }
  // The deposit panel is attached from outside through this hook; when it is unset, the player
  // gets a message instead.
  if (openDeposit) {
    openDeposit(charges[index]);
  } else {
    GameLog::Error(">>>>>shop: no deposit panel in this build");
    ShowToast("Deposits are not available in this version");
  }
}

void GameLobbyUI::OnClickLoginBonus() {
  APIManager* api = APIManager::Instance;
  if (!api) return;
  if (WaitingUI* waiting = Panel<WaitingUI>()) waiting->OpenUI();
  auto self = handle<GameLobbyUI>();
  // Shared by success and failure, so the waiting panel closes in both cases. The local claimed
  // mark has to be set before RefreshLoginBonus, which reads it to disable the button and hide the
  // hints.
  auto finish = [self] {
    if (WaitingUI* w = Panel<WaitingUI>()) w->CloseUI();
    if (APIManager* a = APIManager::Instance; a && a->PlayerData().LoginData())
      a->PlayerData().LoginData()->login_reward_claimed = 1;
    if (GameLobbyUI* lobby = self.get()) lobby->RefreshLoginBonus();
  };
  auto request = api->PostLoginReward();
  request->AddSuccessedHandler([finish](const nlohmann::ordered_json& data) {
    std::shared_ptr<BalanceData> balance = APIManager::Instance ? APIManager::Instance->GetBalance(data) : nullptr;
    if (balance) {
      // Read before SetGold, since the panel shows the difference: 500 before and 700 in the reply
      // give a bonus of 200. After the store it would come out as 0.
      const int before = PlayerInfo::PlayerGold();
      if (LoginBonusUI* bonus = Panel<LoginBonusUI>()) bonus->OpenUI(balance->chips - before);
      GameData::SetGold(balance->chips);
      GameData::SetMoney(static_cast<float>(balance->money));
    } else {
      // Without a balance the gold and money stay as they were, but finish still runs below and
      // closes the waiting panel.
      GameLog::Error(">>>>>login bonus: the reply holds no balance");
    }
    finish();
  });
  request->AddFailedHandler([finish](int64_t, const std::string&) { finish(); });
}

void GameLobbyUI::OnSetting() {
  ButtonSound();
  // The menu is a hook set from outside; without it the press still gets an answer.
  if (openLobbyMenu) openLobbyMenu();
  else ShowToast("Settings are not available in this version");
}

void GameLobbyUI::ShowToast(const std::string& text) {
  // Without a scene, or without a Toast in it, the message is dropped.
  if (!scene()) return;
  if (Toast* toast = scene()->FindObjectOfType<Toast>()) toast->ShowMessage(text, 2.0f);
}

}  // namespace bd
