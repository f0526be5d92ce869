#pragma once
#include "ui/CurrencyType.h"
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class GameObject;
}

// The balance-shortfall dialog of room entry: a gold or a money message, and a button that
// takes the player to the lobby's shop page.
class BalanceNotEnoughUI : public LayerBase {
 public:
  // Designer-set; looked up by path when left empty.
  engine::GameObject* obj_chips = nullptr;
  engine::GameObject* obj_money = nullptr;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  void OpenUI(CurrencyType type);
  void OnConfirmClick();

 private:
  void ResolveReferences();
};

}  // namespace bd
