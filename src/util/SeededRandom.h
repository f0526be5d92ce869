#pragma once
#include <cstdint>

namespace bd {

// The fixed generator behind every seeded draw. Clients and the game server must agree on it
// bit for bit, so it is ours (SplitMix64) with our own range reduction, never a std:: distribution.
class SeededRandom {
 public:
  explicit SeededRandom(int32_t seed) : state_(static_cast<uint64_t>(static_cast<uint32_t>(seed))) {}
  // A stream of its own on the same seed: the stream number fills the upper half of the state
  // (stream 0 is the plain generator above), which starts it far along the generator's cycle.
  static SeededRandom Stream(int32_t seed, uint32_t stream) {
    SeededRandom r(seed);
    r.state_ |= static_cast<uint64_t>(stream) << 32;
    return r;
  }

  // Next 32 random bits: the upper half of the next SplitMix64 output.
  uint32_t NextBits();

  // Uniform in [min, max): min + floor(bits * (max - min) / 2^32). Returns min when max <= min.
  int32_t Range(int32_t min, int32_t max);

 private:
  uint64_t state_;
};

// The first draw of a fresh generator seeded with `seed`, in [min, max).
int32_t SeededDraw(int32_t min, int32_t max, int32_t seed);

}  // namespace bd
