/*
 * Turns a seed into repeatable integers by SplitMix64 steps, then scales them into a half-open
 * range in integer arithmetic.
 */
#include "util/SeededRandom.h"

namespace bd {

uint32_t SeededRandom::NextBits() {
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<uint32_t>(z >> 32);
}

int32_t SeededRandom::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // Widened first, since the difference can exceed 32 signed bits: -2000000000 to 2000000000 spans
  // 4000000000.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  const uint64_t offset = (static_cast<uint64_t>(NextBits()) * span) >> 32;
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

int32_t SeededDraw(int32_t min, int32_t max, int32_t seed) {
  SeededRandom rng(seed);
  return rng.Range(min, max);
}

}  // namespace bd
