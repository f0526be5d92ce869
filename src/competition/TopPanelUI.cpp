/*
 * Fills the home screen's top bar from the stored balances and the login data. Init and OpenUI
 * refresh the balances; the name, id and head are refreshed on opening and by the callbacks Init
 * registers with UIManager. Widgets that were not found are skipped.
 */
#include "competition/TopPanelUI.h"

#include <string>

#include "competition/NumberText.h"
#include "competition/WidgetLookup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameTools.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/UIManager.h"

namespace bd {

void TopPanelUI::ResolveReferences() {
  engine::Transform* t = transform();
  WidgetLookup::Object(obj_user_info, t, "PlayerInfo");
  WidgetLookup::Component(img_user_head, t, "PlayerInfo/user_head");
  WidgetLookup::Component(txt_user_name, t, "PlayerInfo/user_name");
  WidgetLookup::Component(txt_user_id, t, "PlayerInfo/user_id");
  WidgetLookup::Object(obj_currency, t, "currency");
  WidgetLookup::Component(txt_game_gold, t, "currency/GoldText");
  WidgetLookup::Component(txt_true_money, t, "currency/MoneyText");
}

void TopPanelUI::Awake() { ResolveReferences(); }

void TopPanelUI::Init() {
  ResolveReferences();
  LayerBase::Init();
  RefreshCurrency();
  // A name or head changed from the menu shows at once (the balances follow openings only).
  if (UIManager* ui = UIManager::Instance) {
    // The callbacks hold a handle rather than this: once the panel is destroyed, get() returns
    // null and a late refresh does nothing.
    auto self = handle<TopPanelUI>();
    auto refresh = [self] {
      if (TopPanelUI* p = self.get()) p->RefreshUserInfo();
    };
    ui->RegisterNickRefresh(refresh, this);
    ui->RegisterHeadRefresh(refresh, this);
  }
}

void TopPanelUI::OpenUI() {
  RefreshCurrency();
  RefreshUserInfo();
  LayerBase::OpenUI();
}

void TopPanelUI::CloseUI() { LayerBase::CloseUI(); }

// Gold goes through the short number form, while money keeps exactly one decimal, so 12 shows as
// "12.0".
void TopPanelUI::RefreshCurrency() {
  if (txt_game_gold) txt_game_gold->SetText(GameTools::NumdisposeShort(std::to_string(PlayerInfo::PlayerGold())));
  if (txt_true_money) txt_true_money->SetText(NumberText::F1(PlayerInfo::PlayerMoney()));
}

// Without login data the name is cleared and the id reads "ID: 0", so no earlier player's details
// stay on screen. Name and head changes share this one refresh.
void TopPanelUI::RefreshUserInfo() {
  const LoginResponce* login = APIManager::Instance ? APIManager::Instance->PlayerData().LoginData().get() : nullptr;
  if (txt_user_name) txt_user_name->SetText(login ? login->name : std::string());
  if (txt_user_id) txt_user_id->SetText("ID: " + std::to_string(login ? login->user_id : 0));
  if (img_user_head && UIManager::Instance) img_user_head->SetSprite(UIManager::Instance->GetHeadSprite(-1));
}

void TopPanelUI::HideOrShowUserInfo(bool show) { WidgetLookup::SetActive(obj_user_info, show); }

}  // namespace bd
