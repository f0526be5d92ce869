#pragma once
#include <memory>
#include <vector>

#include "data/RoomItem.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace bd {

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// One arena room card of the lobby's match page: reward, players and entry fee, pictured by
// the fee currency. Pressing it checks location and region for money rooms, then hands the room
// to the lobby's balance check.
class ArenaRoomItemUI : public engine::Component {
 public:
  int roomID = 0;
  std::shared_ptr<RoomItem> roomItem;

  // Designer-set; looked up when left empty.
  engine::Text* txt_currency_value = nullptr;
  engine::Text* txt_currency_price_value = nullptr;
  engine::Text* txt_player_count = nullptr;
  engine::Text* txt_cost_value = nullptr;
  // Currency icons beside the reward and the fee ("currency_icon", "cost_icon").
  engine::Image* img_reward_icon = nullptr;
  engine::Image* img_cost_icon = nullptr;
  engine::Button* btn_Match = nullptr;
  engine::Image* img_item_bg = nullptr;
  // Designer-set, indexed by CurrencyType (0 gold, 1 money).
  std::vector<engine::SpritePtr> bg_sprites;
  std::vector<engine::Color> color_reward;
  // Designer-set card tint per CurrencyType, and the room's title ("room_title").
  std::vector<engine::Color> color_bg;
  engine::Text* txt_title = nullptr;

  void Awake() override;

  void InitUI(std::shared_ptr<RoomItem> data);
  void InitUI(int id);
  void InitUI();

  void OnClickBtn();
  void CheckLocal();
  void OnGetLocalSuc();
  void OnGetLocalFailed();

 private:
  void ResolveReferences();
  bool clickHooked_ = false;
};

}  // namespace bd
