// The database's wait and job times per kind of request: quantiles within a bucket's width,
// kinds kept apart, counts of several instances taken together.
#include <gtest/gtest.h>

#include "db/JobTimes.h"

namespace bd::server::test {
namespace {

// Buckets are 2^(1/8) apart: a quantile is reported at most that much above the true one.
constexpr double kWidth = 1.0905;

TEST(JobTimes, QuantilesAndMeansOfOneKind) {
  JobTimes times;
  for (int us = 1; us <= 1000; ++us) times.Record("game/end", /*queueUs=*/2 * us, /*runUs=*/us, 1);
  const JobTimes::Summary s = times.Summaries().at("game/end");
  EXPECT_EQ(s.jobs, 1000u);
  EXPECT_EQ(s.attempts, 1000u);
  EXPECT_DOUBLE_EQ(s.runMeanUs, 500.5);
  EXPECT_DOUBLE_EQ(s.queueMeanUs, 1001.0);
  struct Case {
    double got;
    double truth;
  };
  for (const Case& c : {Case{s.runP50Us, 500}, Case{s.runP99Us, 990}, Case{s.queueP50Us, 1000}, Case{s.queueP99Us, 1980}}) {
    EXPECT_GE(c.got, c.truth);
    EXPECT_LE(c.got, c.truth * kWidth);
  }
}

TEST(JobTimes, ATailOfSlowJobsShowsInTheNinetyNinthOnly) {
  JobTimes times;
  for (int i = 0; i < 980; ++i) times.Record("x", 0, 100, 1);
  for (int i = 0; i < 20; ++i) times.Record("x", 0, 20000, 3);
  const JobTimes::Summary s = times.Summaries().at("x");
  EXPECT_LE(s.runP50Us, 100 * kWidth);
  EXPECT_GE(s.runP99Us, 20000);
  EXPECT_LE(s.runP99Us, 20000 * kWidth);
  EXPECT_EQ(s.attempts, 980u + 60u);
  // Under a microsecond is its own bucket, not a negative or empty one.
  EXPECT_LE(s.queueP99Us, 1.0);
}

TEST(JobTimes, KindsApartInstancesTogetherAndClearedAfresh) {
  JobTimes first;
  JobTimes second;
  first.Record("a", 10, 10, 1);
  first.Record("b", 10, 5000, 2, /*roundTrips=*/9);
  second.Record("b", 10, 5000, 1, /*roundTrips=*/4);
  JobTimes all;
  all.AddFrom(first);
  all.AddFrom(second);
  const auto s = all.Summaries();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.at("a").jobs, 1u);
  EXPECT_EQ(s.at("b").jobs, 2u);
  EXPECT_EQ(s.at("b").attempts, 3u);
  EXPECT_EQ(s.at("b").roundTrips, 13u);
  EXPECT_EQ(s.at("a").roundTrips, 0u);
  EXPECT_GE(s.at("b").runP50Us, 5000);
  EXPECT_LE(s.at("a").runP99Us, 10 * kWidth);
  // Taking the counts together left the instances' own as they were.
  EXPECT_EQ(first.Summaries().at("b").jobs, 1u);
  all.Clear();
  EXPECT_TRUE(all.Summaries().empty());
}

}  // namespace
}  // namespace bd::server::test
