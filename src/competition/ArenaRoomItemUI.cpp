/*
 * Fills an arena room card and decides what a press on it leads to. The InitUI overloads settle
 * which room is held, and the last one writes it into the widgets. A press on a non-money room
 * goes straight to the lobby; a money room first needs a device place, asked for through the
 * waiting box if none has been received. Both answers to that request lead to CheckLocal, which
 * either opens the region message or hands roomID to the lobby.
 */
#include "competition/ArenaRoomItemUI.h"

#include <string>

#include "bridge/iOSLocationManager.h"
#include "competition/GameLobbyUI.h"
#include "competition/NumberText.h"
#include "competition/WidgetLookup.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/APIManager.h"
#include "ui/LocalizedText.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "ui/WaitingMsgBoxUI.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {

// Null when there is no UIManager or it has no such panel, so each caller tests the result before
// using it.
template <class T>
T* Panel() {
  return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
}


}  // namespace

// Called from Awake and again from InitUI, so a card that is filled before its Awake still has its
// widgets.
void ArenaRoomItemUI::ResolveReferences() {
  Transform* t = transform();
  WidgetLookup::Component(txt_currency_value, t, "currency_value");
  WidgetLookup::Component(txt_currency_price_value, t, "currency_price_value");
  WidgetLookup::Component(txt_player_count, t, "player_count");
  WidgetLookup::Component(txt_cost_value, t, "cost_value");
  WidgetLookup::Component(img_reward_icon, t, "currency_icon");
  WidgetLookup::Component(img_cost_icon, t, "cost_icon");
  WidgetLookup::Component(txt_title, t, "room_title");
  WidgetLookup::Component(btn_Match, t, "");
  WidgetLookup::Component(img_item_bg, t, "");
}

void ArenaRoomItemUI::Awake() {
  ResolveReferences();
  // The flag keeps a repeated Awake from adding a second listener, which would make one press act
  // twice.
  if (btn_Match && !clickHooked_) {
    clickHooked_ = true;
    // The listener holds a handle instead of this, so a click after the card is gone finds null
    // and does nothing.
    auto self = handle<ArenaRoomItemUI>();
    btn_Match->onClick.AddListener([self] {
      if (ArenaRoomItemUI* item = self.get()) item->OnClickBtn();
    });
  }
}

void ArenaRoomItemUI::InitUI(std::shared_ptr<RoomItem> data) {
  roomItem = std::move(data);
  // Null data gives room 0, and InitUI() then tries to look that id up in the configuration.
  roomID = roomItem ? roomItem->id : 0;
  InitUI();
}

void ArenaRoomItemUI::InitUI(int id) {
  // A different id must not be filled from the room held before.
  if (roomItem && roomItem->id != id) roomItem.reset();
  roomID = id;
  InitUI();
}

void ArenaRoomItemUI::InitUI() {
  ResolveReferences();
  if (!roomItem && APIManager::Instance) roomItem = APIManager::Instance->ConfigMgr().GetRoomItem(roomID);
  if (!roomItem) return;
  const RoomItem& room = *roomItem;
  // The currency type indexes the designer-set lists. Each list is checked for its own length, so
  // a list with one entry styles type 0 and leaves the widget of type 1 as it was.
  const size_t type = static_cast<size_t>(room.GetRoomType());
  if (img_item_bg && type < bg_sprites.size()) img_item_bg->SetSprite(bg_sprites[type]);
  if (img_item_bg && type < color_bg.size()) img_item_bg->SetColor(color_bg[type]);
  if (txt_title) txt_title->SetText(room.title);
  if (txt_currency_value && type < color_reward.size()) txt_currency_value->SetColor(color_reward[type]);
  // Rooms are expected to carry a reward; one without shows 0 rather than failing.
  const std::string reward = std::to_string(room.reward_amount.empty() ? 0 : room.reward_amount.front());
  if (txt_currency_value) txt_currency_value->SetText(reward);
  if (txt_currency_price_value) txt_currency_price_value->SetText(reward);
  if (txt_player_count) txt_player_count->SetText(std::to_string(room.player_count));
  if (txt_cost_value) txt_cost_value->SetText(NumberText::General(room.fee_amount));
  if (UIManager* ui = UIManager::Instance) {
    if (img_reward_icon) img_reward_icon->SetSprite(ui->GetCurrencyIcon(room.GetRoomType()));
    if (img_cost_icon) img_cost_icon->SetSprite(ui->GetCurrencyIcon(room.GetRoomType()));
  }
}

void ArenaRoomItemUI::OnClickBtn() {
  if (!roomItem) return;
  // Only money rooms depend on where the player is; the others skip the location steps altogether.
  if (roomItem->GetRoomType() != CurrencyType::money) {
    if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) lobby->OnMatchGame(roomID);
    return;
  }
  iOSLocationManager* location = iOSLocationManager::Instance();
  if (location && location->locationCLPlacemark) {
    CheckLocal();
    return;
  }
  GameLog::Log(">>>>>money room " + std::to_string(roomID) + ": no device location yet, asking for it");
  WaitingMsgBoxUI* box = Panel<WaitingMsgBoxUI>();
  if (!box) {
    GameLog::Error(">>>>>money room: this scene has no waiting message box");
    return;
  }
  // The request may be answered long after the press, when the lobby has been rebuilt, so the
  // callbacks hold a handle and check it each time.
  auto self = handle<ArenaRoomItemUI>();
  box->OpenUI(LocalizedText("string_location_msgbox_content"), LocalizedText("string_location_msgbox_title"), [self] {
    iOSLocationManager* loc = iOSLocationManager::Instance();
    if (!loc) return;
    loc->Setup();
    // The location manager keeps one callback per outcome, so these replace the ones set by a card
    // pressed earlier.
    loc->RegistSuc([self] {
      if (ArenaRoomItemUI* item = self.get()) item->OnGetLocalSuc();
    });
    loc->RegistFailed([self] {
      if (ArenaRoomItemUI* item = self.get()) item->OnGetLocalFailed();
    });
  });
}

void ArenaRoomItemUI::OnGetLocalSuc() {
  // The waiting box is closed first, as CheckLocal may open a message box next.
  if (WaitingMsgBoxUI* box = Panel<WaitingMsgBoxUI>()) box->CloseUI();
  CheckLocal();
}

void ArenaRoomItemUI::OnGetLocalFailed() {
  if (WaitingMsgBoxUI* box = Panel<WaitingMsgBoxUI>()) box->CloseUI();
  CheckLocal();
}

void ArenaRoomItemUI::CheckLocal() {
  const bool valid = APIManager::Instance ? APIManager::Instance->ConfigMgr().IsValidForMoney() : true;
  if (!valid) {
    if (MessageBoxUI* box = Panel<MessageBoxUI>()) box->OpenUI(MsgBoxType::InvalidLocal);
    return;
  }
  if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) lobby->OnMatchGame(roomID);
}

}  // namespace bd
