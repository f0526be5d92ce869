#pragma once
#include <cstdint>

namespace bd::engine {

// The engine's general random source for effects and feel (tumbling knives, chips, sound
// choice). Not for anything both rivals must agree on: that is the seeded draw.
class Random {
 public:
  // Uniform in [min, max] for floats.
  static float Range(float min, float max);
  // Uniform in [min, max) for ints; min when max <= min.
  static int Range(int min, int max);
  // Uniform in [0, 1].
  static float value();
  static void InitState(uint64_t seed);
};

}  // namespace bd::engine
