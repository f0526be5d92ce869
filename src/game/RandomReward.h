#pragma once
#include "game/RandomObject.h"

namespace bd {

// One entry of a wheel's reward list.
struct RandomReward : RandomObject {
  int RewardCount = 0;
  int RewardType = 0;
};

}  // namespace bd
