#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// The rival's side of a match.
struct RivalInfo {
  int status = 0;
  int score = 0;
  std::string name;
  int head_index = 0;

  static RivalInfo FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
