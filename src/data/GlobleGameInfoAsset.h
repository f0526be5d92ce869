#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// Designer-set values of the knife game (countdown, score factors, combos) and the withdrawal fee.
struct GlobleGameInfoAsset {
  float total_level_time = 0;  // seconds of the game countdown
  float knife_score_factor = 0;
  float time_score_factor = 0;
  float live_score_factor = 0;
  float combo_time = 0;  // seconds between hits that still count as a combo
  int max_combo_count = 0;
  float double_hit_score = 0;
  float combo_score_base_value = 0;
  float combo_score_factor = 0;
  float withdraw_fee_amount = 0;  // dollars

  static GlobleGameInfoAsset FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
