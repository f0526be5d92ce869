/*
 * Every draw comes from one generator shared by the process, seeded from the system's random
 * device on first use; InitState swaps in a repeatable sequence.
 */
#include "engine/core/Random.h"

#include <random>

namespace bd::engine {

namespace {

// xorshift64*: small, fast and good enough for looks.
struct State {
  uint64_t s;
  State() {
    std::random_device rd;
    s = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    // The shifts turn a zero state into zero again, so it would yield nothing but zeros.
    if (s == 0) s = 0x9E3779B97F4A7C15ULL;
  }
  uint64_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1DULL;
  }
};

State& Gen() {
  static State state;
  return state;
}

}  // namespace

float Random::value() { return static_cast<float>(Gen().Next() >> 40) / static_cast<float>((1ULL << 24) - 1); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Scales 32 random bits by the span: for Range(0, 6), 0x80000000 gives 3.
  return static_cast<int>(min + static_cast<int64_t>(((Gen().Next() >> 32) * span) >> 32));
}

void Random::InitState(uint64_t seed) { Gen().s = seed ? seed : 0x9E3779B97F4A7C15ULL; }

}  // namespace bd::engine
