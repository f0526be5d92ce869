#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// One entry of the base configuration asset.
struct BaseCfg {
  int ID = 0;
  std::string description;

  static BaseCfg FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
