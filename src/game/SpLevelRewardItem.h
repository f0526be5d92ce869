#pragma once
#include "game/ItemType.h"
#include "game/RandomObject.h"

namespace bd {

// One reward of the SpLevel and of its box break.
struct SpLevelRewardItem : RandomObject {
  ItemType type = ItemType::Gold;
  float amount = 0;
};

}  // namespace bd
