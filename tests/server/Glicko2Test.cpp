/*
 * Checks the rating update first against published figures, then against properties that hold
 * whatever the exact numbers. Each test builds ratings as rating, deviation and volatility, hands
 * `Update` a player with a list of rival and score pairs, and compares the returned rating with
 * the unchanged input. Scores are seen from the player's side: 1 is a win, 0.5 a tie, 0 a loss.
 */
#include "rating/Glicko2.h"

#include <gtest/gtest.h>

namespace bd::server {
namespace {

// The worked example of Glickman's description of the system.
TEST(Glicko2Test, MatchesThePublishedExample) {
  const Rating player{1500, 200, 0.06};
  const std::vector<RatedResult> results{
      {{1400, 30, 0.06}, 1.0}, {{1550, 100, 0.06}, 0.0}, {{1700, 300, 0.06}, 0.0}};
  // The published example uses a system constant of 0.5, so it is passed here explicitly; the
  // tolerances allow for rounding in the printed figures.
  const Rating after = Glicko2(0.5).Update(player, results);
  EXPECT_NEAR(after.rating, 1464.06, 0.05);
  EXPECT_NEAR(after.deviation, 151.52, 0.05);
  EXPECT_NEAR(after.volatility, 0.05999, 0.00001);
}

TEST(Glicko2Test, WinLossAndTieMoveTheRatingTheWayTheyShould) {
  const Rating equal{1500, 200, 0.06};
  struct Case {
    double score;
    int direction;  // sign of the rating change
  };
  for (const Case c : {Case{1.0, 1}, Case{0.0, -1}, Case{0.5, 0}}) {
    const Rating after = Glicko2().Update(equal, {{equal, c.score}});
    const double change = after.rating - equal.rating;
    // Between equals the expected score is 0.5, so a tie brings no surprise and only
    // floating-point noise may remain.
    if (c.direction == 0) {
      EXPECT_NEAR(change, 0.0, 1e-6) << c.score;
    } else {
      // Multiplying by the direction turns a loss's negative change positive, so one check covers
      // both cases.
      EXPECT_GT(change * c.direction, 10.0) << c.score;
    }
    EXPECT_LT(after.deviation, equal.deviation) << "a result makes the estimate surer";
  }
}

TEST(Glicko2Test, BeatingAStrongerRivalGainsMoreThanBeatingAWeakerOne) {
  const Rating player{1500, 100, 0.06};
  const double strong = Glicko2().Update(player, {{{1800, 80, 0.06}, 1.0}}).rating;
  const double weak = Glicko2().Update(player, {{{1200, 80, 0.06}, 1.0}}).rating;
  EXPECT_GT(strong - 1500, weak - 1500);
  EXPECT_GT(weak, 1500);
}

TEST(Glicko2Test, NoGamesOnlyWidensTheDeviationUpToTheStart) {
  const Rating after = Glicko2().Update({1620, 50, 0.06}, {});
  EXPECT_DOUBLE_EQ(after.rating, 1620);
  EXPECT_GT(after.deviation, 50);
  // Unlimited, this would pass the cap: volatility 0.5 is about 87 points, and the root of 349² +
  // 87² is about 360.
  EXPECT_LE(Glicko2().Update({1620, 349, 0.5}, {}).deviation, 350.0);
}

TEST(Glicko2Test, ExpectedScoreIsSymmetricAroundEqualRatings) {
  const Rating a{1500, 50, 0.06}, b{1500, 50, 0.06}, c{1700, 50, 0.06};
  EXPECT_NEAR(Glicko2::Expected(a, b), 0.5, 1e-9);
  EXPECT_LT(Glicko2::Expected(a, c), 0.5);
  EXPECT_GT(Glicko2::Expected(c, a), 0.5);
}

}  // namespace
}  // namespace bd::server
