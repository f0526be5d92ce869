#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "data/BaseCfg.h"

namespace bd {

// The base configuration asset ("asset/BaseCfgs").
struct BaseCfgsAsset {
  std::vector<BaseCfg> baseCfgs;

  static BaseCfgsAsset FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
