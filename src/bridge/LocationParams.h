#pragma once
#include <nlohmann/json.hpp>

namespace bd {

// Location set-up record sent to native code: accuracy code and distance filter in metres.
struct LocationParams {
  int accuracy = 0;
  float distance = 0;

  nlohmann::ordered_json ToJson() const;
  static LocationParams FromJson(const nlohmann::ordered_json& j);
};

}  // namespace bd
