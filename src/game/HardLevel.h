#pragma once
#include <vector>

#include "game/RotationVariation.h"

namespace bd {

// One rotation program of a wheel: its steps, played in a loop.
struct HardLevel {
  std::vector<RotationVariation> rotationConfig;
};

}  // namespace bd
