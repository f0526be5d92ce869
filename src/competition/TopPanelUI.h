#pragma once
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

// The home screen's top bar: head picture, name, id and both balances. It registers for no
// balance callback: it shows the balances of its last initialisation or opening.
class TopPanelUI : public LayerBase {
 public:
  // Designer-set; looked up by path when left empty.
  engine::GameObject* obj_user_info = nullptr;
  engine::Image* img_user_head = nullptr;
  engine::Text* txt_user_name = nullptr;
  engine::Text* txt_user_id = nullptr;
  engine::GameObject* obj_currency = nullptr;
  engine::Text* txt_game_gold = nullptr;
  engine::Text* txt_true_money = nullptr;

  void Awake() override;
  void Init() override;
  void OpenUI() override;
  void CloseUI() override;
  // The top bar is no dialog: the back key goes past it.
  bool OnBackKey() override { return false; }

  void RefreshCurrency();
  void RefreshUserInfo();
  void HideOrShowUserInfo(bool show);

 private:
  void ResolveReferences();
};

}  // namespace bd
