#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "data/ChargeItem.h"
#include "data/MatchInfo.h"
#include "game/ObjectTemplate.h"
#include "ui/LayerBase.h"
#include "ui/NotificationHandlers.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Toggle;
class Transform;
}  // namespace engine

class ArenaRoomItemUI;
class GameRecordItemUI;

// The hub of the cash competition: one panel with a match page (the arena rooms), a records
// page (recent matches) and a shop page (deposit amounts and the login bonus). Each opening
// also looks at the player's match records and resumes, submits, settles or gives up an
// unfinished match.
class GameLobbyUI : public LayerBase, public NotificationHandlers<GameLobbyUI> {
 public:
  static const Table& NotificationTable();

  // Designer-set; looked up by path when left empty.
  engine::Text* txt_user_nick = nullptr;
  engine::Text* txt_user_id = nullptr;
  engine::Text* txt_gold_value = nullptr;
  engine::Text* txt_money_value = nullptr;
  engine::Image* Img_user_head = nullptr;
  engine::GameObject* obj_match = nullptr;
  engine::GameObject* obj_money_item01 = nullptr;
  engine::GameObject* obj_money_item02 = nullptr;
  ObjectTemplate match_item_template;
  engine::Transform* tran_match_content = nullptr;
  std::vector<ArenaRoomItemUI*> list_match_items;
  bool Is_match_loaded = false;
  engine::GameObject* obj_shop = nullptr;
  std::vector<engine::Button*> btn_shopItems;
  std::vector<engine::Text*> txt_shop_btns;
  std::function<void(int)> btnCB;
  bool Is_shop_Loaded = false;
  engine::Button* btn_login_bonus = nullptr;
  engine::GameObject* obj_login_bonus_tips = nullptr;
  engine::GameObject* obj_login_bonus_tips_tglBtn = nullptr;
  engine::GameObject* obj_record = nullptr;
  engine::Transform* tra_record_content = nullptr;
  // The player's rating over the records ("obj_record/rating_txt"); hidden until a records
  // reply carries it.
  engine::Text* txt_rating = nullptr;
  ObjectTemplate record_item_template;
  std::vector<GameRecordItemUI*> list_record_items;
  engine::Toggle* tgl_match = nullptr;
  engine::Toggle* tgl_shop = nullptr;
  std::function<void()> m_roomItemCallBack;
  int m_SelectedShopItem_index = -1;

  // Whether the app runs on iOS, where the shop first needs the device location.
  static inline bool platformIsIOS = false;
  // Screens of other parts this panel opens; each is empty until its owner sets it, and the
  // lobby then tells the player the screen is not there.
  static inline std::function<void(const ChargeItem&)> openDeposit;  // the deposit panel
  static inline std::function<void()> openLobbyMenu;                // the lobby menu

  void Awake() override;
  void Init() override;

  // Refreshes and shows the lobby; `IsContinueGame` lets the record check resume unfinished
  // matches (the home screen's start button), every return path passes false.
  void OpenUI(bool IsContinueGame);
  void OpenUI() override { OpenUI(false); }
  // Back to the home screen: closes the lobby there, loads the home scene from the game scene.
  bool OnBackKey() override;

  void SelectMatchPage();
  void SelectShop();
  void OnSelectedMatch(bool on);
  void OnSelectedRecord(bool on);
  void OnSelectedShop(bool on);

  // Room entry after location and region: the balance check, then matching.
  void OnMatchGame(int roomId);
  void OnCallRecharge(int index);
  void CheckLocalForShopItem(int index);
  void OnGetLocalSuc();
  void OnGetLocalFailed();
  void OnClickLoginBonus();
  void OnSetting();
  void OnGameRecordResponce();
  void OnLoadGame();

  void CheckRecordStatus(bool IsContinueGame);
  void LoadMatchGamelist();
  void LoadRecord();
  void RefreshRating();
  void LoadShop();

  void RefreshHead();
  void RefreshNick();
  void RefreshGold();
  void RefreshMoney();
  void RefreshLoginBonus();

 private:
  void ResolveReferences();
  void ClaimOtherSettledRecords();
  void ShowToast(const std::string& text);
  bool hooked_ = false;
};

}  // namespace bd
