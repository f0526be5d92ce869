/*
 * Shows the shortfall message that fits the currency and leads the player on to the shop. OpenUI
 * picks the message before the base class opens the panel, and OnConfirmClick closes it before the
 * lobby's shop page is selected.
 */
#include "competition/BalanceNotEnoughUI.h"

#include "competition/GameLobbyUI.h"
#include "competition/WidgetLookup.h"
#include "ui/UIManager.h"

namespace bd {

void BalanceNotEnoughUI::ResolveReferences() {
  WidgetLookup::Object(obj_chips, transform(), "obj_chips");
  WidgetLookup::Object(obj_money, transform(), "obj_money");
}

void BalanceNotEnoughUI::Awake() { ResolveReferences(); }

void BalanceNotEnoughUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

// One object is shown and the other hidden in each case, since the panel is reused and may still
// show the message of its last opening.
void BalanceNotEnoughUI::OpenUI(CurrencyType type) {
  if (type == CurrencyType::money) {
    WidgetLookup::SetActive(obj_money, true);
    WidgetLookup::SetActive(obj_chips, false);
  } else if (type == CurrencyType::chips) {
    WidgetLookup::SetActive(obj_chips, true);
    WidgetLookup::SetActive(obj_money, false);
  }
  LayerBase::OpenUI();
}

void BalanceNotEnoughUI::OnConfirmClick() {
  CloseUI();
  if (GameLobbyUI* lobby = UIManager::Instance ? UIManager::Instance->GetSubPanel<GameLobbyUI>() : nullptr) {
    lobby->OpenUI(false);
    lobby->SelectShop();
  }
}

}  // namespace bd
