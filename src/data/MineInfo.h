#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// The player's side of a match.
struct MineInfo {
  int status = 0;   // 1..6, see the lobby and result flows
  int score = 0;
  int game_id = 0;  // the server's id of the game
  int seed = 0;     // both rivals draw their wheels from it

  static MineInfo FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
