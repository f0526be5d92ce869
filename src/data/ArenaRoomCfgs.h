#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "data/ArenaRoomItem.h"

namespace bd {

// The local room asset ("asset/ArenaRoomCfgs").
struct ArenaRoomCfgs {
  std::vector<ArenaRoomItem> roomCfgs;

  static ArenaRoomCfgs FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
