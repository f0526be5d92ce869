#pragma once
#include <memory>

#include "data/MatchInfo.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bd {

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

// One entry of the lobby's records page: a coloured type band, a win, loss or pending caption,
// the player's head picture, the rival's name, how long ago the match was made, and the entry
// fee with its currency icon. It only displays; acting on records is the lobby's business.
class GameRecordItemUI : public engine::Component {
 public:
  // The fee label's width: its text's measured width times this, plus the margin.
  static constexpr float kFitSlack = 1.12f;
  static constexpr float kFitMargin = 6.0f;

  std::shared_ptr<MatchInfo> mainData;

  // Designer-set.
  engine::Color winColor = engine::Color::Hex(0x2ECC71);
  engine::Color loseColor = engine::Color::Hex(0xE74C3C);
  engine::Color pendingColor = engine::Color::Hex(0xF5A623);

  // Designer-set; looked up by name when left empty.
  engine::Image* img_type_color = nullptr;
  engine::Image* img_user_head = nullptr;
  engine::GameObject* obj_win_txt = nullptr;
  engine::GameObject* obj_lose_txt = nullptr;
  engine::GameObject* obj_pending_txt = nullptr;
  engine::Text* txt_rival_name = nullptr;
  engine::Text* txt_tianme = nullptr;
  engine::Image* img_cost_icon = nullptr;
  engine::Text* txt_cost_value = nullptr;

  void Awake() override;

  void InitUI(std::shared_ptr<MatchInfo> info);

 private:
  void ResolveReferences();
  void ShowKind(engine::Color band, bool win, bool lose, bool pending);
};

}  // namespace bd
