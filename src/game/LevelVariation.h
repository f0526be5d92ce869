#pragma once
#include <vector>

namespace bd {

// One layout of knives pre-placed on a wheel: their angles in degrees, clockwise from the
// wheel's own x axis.
struct LevelVariation {
  std::vector<int> KnifeAngles;
};

}  // namespace bd
