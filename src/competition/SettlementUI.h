#pragma once
#include <memory>
#include <string>

#include "competition/SettlementType.h"
#include "data/MatchInfo.h"
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

// The settlement of one match: the player and the rival as first and second place, or a
// waiting state while the rival's result is open. Showing a decided settlement claims the
// match and reports the income of money rooms; going on returns to the lobby.
class SettlementUI : public LayerBase {
 public:
  std::shared_ptr<MatchInfo> mainData;

  // Designer-set; looked up by path when left empty.
  engine::GameObject* obj_1st = nullptr;
  engine::Image* img_1st_currency_icon = nullptr;
  engine::Text* txt_1st_currency_value = nullptr;
  engine::GameObject* obj_2nd = nullptr;
  engine::GameObject* obj_waiting = nullptr;
  engine::Image* img_waiting_currency_icon = nullptr;
  engine::Text* txt_waiting_currency_value = nullptr;
  engine::Image* img_1st_head = nullptr;
  engine::Text* txt_1st_nick = nullptr;
  engine::Text* txt_1st_score = nullptr;
  engine::Image* img_2nd_head = nullptr;
  engine::Text* txt_2nd_nick = nullptr;
  engine::Text* txt_2nd_score = nullptr;
  engine::Image* img_cost_currency_icon = nullptr;
  engine::Text* txt_cost_currency_value = nullptr;
  engine::Text* txt_date = nullptr;
  engine::Text* txt_levelID = nullptr;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  void OpenUI(SettlementType type, std::shared_ptr<MatchInfo> data);
  // Closes and opens the lobby.
  void CloseUI() override;
  // Closing would skip the way back to the lobby: only the next button leaves this panel.
  bool OnBackKey() override { return true; }
  void OnNext();

  void InitUI(SettlementType type);

  // "vectory", "failure", "waiting".
  static const char* TypeName(SettlementType type);
  // The income a settled money match brings the house; nothing for gold rooms, the tutorial,
  // waiting settlements and losses to another player.
  static bool IncomeOf(SettlementType type, const MatchInfo& match, float& amount);

 private:
  void ResolveReferences();
  std::shared_ptr<RoomItem> Room() const;
  bool shown_ = false;
};

}  // namespace bd
