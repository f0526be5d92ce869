#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/SpLevelRewardItem.h"

namespace bd {

// The box-break rewards of one money bracket.
struct SplevelRewardList {
  std::string name;
  std::vector<std::shared_ptr<SpLevelRewardItem>> list;
};

}  // namespace bd
