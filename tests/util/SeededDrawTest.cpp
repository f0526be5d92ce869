// Pins the seeded draw that both rivals and the game server must agree on (docs/seeded-draw.md).
#include <gtest/gtest.h>

#include <cstdint>

#include "game/GameTools.h"
#include "util/SeededRandom.h"

namespace bd {
namespace {

// One row of the table: draw is the result expected for the range from min up to but excluding
// max, and firstBits is the generator's first output for that seed. When max is not above min, as
// in the rows 5 to 5 and 9 to 3, the draw is min.
struct Vector {
  int32_t seed, min, max, draw;
  uint32_t firstBits;
};

// The same table as docs/seeded-draw.md.
const Vector kVectors[] = {
    {0, 0, 3, 2, 0xE220A839u},
    {1, 0, 3, 1, 0x910A2DECu},
    {2, 0, 3, 1, 0x975835DEu},
    {42, 0, 3, 2, 0xBDD73226u},
    {-1, 0, 3, 1, 0x73B13BA2u},
    {123456789, 0, 10, 1, 0x223C74D9u},
    {987654321, 0, 10, 6, 0xB0DE5302u},
    {2147483647, 0, 100, 38, 0x61FA36A6u},
    {-2147483647 - 1, 0, 100, 14, 0x25493CC6u},
    {7, -50, 50, -12, 0x63CBE1E4u},
    {20240101, 1, 7, 5, 0xD3226FFDu},
    {5, 5, 5, 5, 0x63033B0Cu},
    {5, 9, 3, 9, 0x63033B0Cu},
    {99, 0, 2, 0, 0x42F3A936u},
    {31337, -2147483647 - 1, 2147483647, 267295171, 0x8FEE99C4u},
    {1000, 0, 360, 84, 0x3C1EBA8Bu},
    {1001, 0, 360, 117, 0x533E00F7u},
    {-123, 10, 20, 15, 0x8971A788u},
};

// Bits and draws are checked apart, so a failure shows whether the generator or the scaling
// changed. For seed 7 the bits are about 0.3898 of the 32-bit range; times the width 100 that is
// 38.98, cut to 38, and -50 + 38 gives the listed -12.
TEST(SeededDrawTest, MatchesThePublishedVectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(::testing::Message() << "seed " << v.seed << " [" << v.min << ", " << v.max << ")");
    EXPECT_EQ(SeededRandom(v.seed).NextBits(), v.firstBits);
    EXPECT_EQ(SeededDraw(v.min, v.max, v.seed), v.draw);
    EXPECT_EQ(GameTools::GetRandomByTween(v.min, v.max, v.seed), v.draw);
  }
}

TEST(SeededDrawTest, OneGeneratorGivesThePublishedSequence) {
  // The first value equals the table's bits for seed 42; the other four pin how the state
  // advances.
  SeededRandom rng(42);
  const uint32_t expected[] = {0xBDD73226u, 0x28EFE333u, 0x47526757u, 0x581CE1FFu, 0x09BC585Au};
  for (uint32_t e : expected) EXPECT_EQ(rng.NextBits(), e);
}

TEST(SeededDrawTest, SeededFormExcludesTheUpperEnd) {
  bool seen[3] = {false, false, false};
  for (int seed = 0; seed < 2000; ++seed) {
    int v = GameTools::GetRandomByTween(0, 3, seed);
    // Fatal checks, because v indexes the three-element array just below.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    seen[v] = true;
    EXPECT_EQ(GameTools::GetRandomByTween(0, 3, seed), v);  // same seed, same result
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

}  // namespace
}  // namespace bd
