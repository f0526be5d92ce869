#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/RandomReward.h"

namespace bd {

// A named reward list of a wheel kind.
struct CircleConfig {
  std::string name;
  std::vector<std::shared_ptr<RandomReward>> rewardConfig;
};

}  // namespace bd
