/*
 * Maps the game's tuning values to and from a flat JSON object. Each member is read independently,
 * so one bad value stays 0 without affecting the others.
 */
#include "data/GlobleGameInfoAsset.h"

#include "data/JsonFields.h"

namespace bd {

GlobleGameInfoAsset GlobleGameInfoAsset::FromJson(const nlohmann::ordered_json& j) {
  GlobleGameInfoAsset r;
  JsonFields::Read(j, "total_level_time", r.total_level_time);
  JsonFields::Read(j, "knife_score_factor", r.knife_score_factor);
  JsonFields::Read(j, "time_score_factor", r.time_score_factor);
  JsonFields::Read(j, "live_score_factor", r.live_score_factor);
  JsonFields::Read(j, "combo_time", r.combo_time);
  // The one integer here: a fractional count is rounded, so 4.6 becomes 5, while the float members
  // keep their fraction.
  JsonFields::Read(j, "max_combo_count", r.max_combo_count);
  JsonFields::Read(j, "double_hit_score", r.double_hit_score);
  JsonFields::Read(j, "combo_score_base_value", r.combo_score_base_value);
  JsonFields::Read(j, "combo_score_factor", r.combo_score_factor);
  JsonFields::Read(j, "withdraw_fee_amount", r.withdraw_fee_amount);
  return r;
}

nlohmann::ordered_json GlobleGameInfoAsset::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Floats widen to double in JSON, so a stored 0.1 is printed as 0.10000000149011612; compare
  // reread values as floats, not as text.
  j["total_level_time"] = total_level_time;
  j["knife_score_factor"] = knife_score_factor;
  j["time_score_factor"] = time_score_factor;
  j["live_score_factor"] = live_score_factor;
  j["combo_time"] = combo_time;
  j["max_combo_count"] = max_combo_count;
  j["double_hit_score"] = double_hit_score;
  j["combo_score_base_value"] = combo_score_base_value;
  j["combo_score_factor"] = combo_score_factor;
  j["withdraw_fee_amount"] = withdraw_fee_amount;
  return j;
}

}  // namespace bd
