#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace bd {

// The player's side of a match.
struct MineInfo {
  int status = 0;   // 1..6, see the lobby and result flows
  int score = 0;
  int game_id = 0;  // the server's id of the game
  int seed = 0;     // both rivals draw their wheels from it
  // The player's rating as the records reply gives it (rounded points and deviation); absent
  // in every other reply and from older servers.
  std::optional<int> rating;
  std::optional<int> rating_deviation;

  static MineInfo FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
