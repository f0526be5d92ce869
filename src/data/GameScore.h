#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// Score components of the finished game, sent as "score_params" when it ends.
struct GameScore {
  int knifeScore = 0;
  int timeScore = 0;
  int liveScore = 0;
  int comboScore = 0;

  static GameScore FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
