#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// Parameters of the game in progress, sent as "game_params" when it begins.
struct GameParam {
  int levelHardConfig = 0;   // rotation program the wheel chose
  int levelKnifeConfig = 0;  // pre-placed knife layout the wheel chose

  static GameParam FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
