/*
 * Checks static game helpers: random draws and shuffles, weighted picks, range overlap, time
 * stamps and day counts, the decision to ask for a rating, balance and money texts, and removal of
 * scene children. Random helpers are run many times and judged by hard bounds or by wide
 * statistical margins. Most time helpers get explicit stamps, and day boundaries follow UTC+8
 * whatever the device zone is. The rating test writes stored preferences first and then asks for
 * the decision.
 */
#include "game/GameTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/TestStores.h"
#include "util/ScopedTimeZone.h"

namespace bd {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::system_clock;

// --- random draws ------------------------------------------------------------------------------

TEST(GameToolsRandomTest, TwoArgumentDrawIncludesBothEnds) {
  for (int i = 0; i < 200; ++i) EXPECT_EQ(GameTools::GetRandomByTween(5, 5), 5);
  std::set<int> seen;
  // With three possible values, 4000 draws make it practically certain that each one turns up,
  // both ends included.
  for (int i = 0; i < 4000; ++i) {
    int v = GameTools::GetRandomByTween(2, 4);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST(GameToolsRandomTest, TwoArgumentDrawCopesWithExtremeAndReversedBounds) {
  for (int i = 0; i < 100; ++i) {
    // The span holds 2^32 values, more than an int can count. The lower bound is written as a
    // subtraction because 2147483648 does not fit an int literal.
    int v = GameTools::GetRandomByTween(-2147483647 - 1, 2147483647);
    (void)v;  // any int is in range; the point is no overflow (checked by the sanitizer build)
    // When the bounds are reversed the first argument comes back unchanged.
    EXPECT_EQ(GameTools::GetRandomByTween(9, 3), 9);
    // Including the upper end must not be done by adding 1 to it in int, which would overflow
    // here.
    int top = GameTools::GetRandomByTween(2147483646, 2147483647);
    EXPECT_TRUE(top == 2147483646 || top == 2147483647);
  }
}

TEST(GameToolsRandomTest, RandomResultEdgesAndRate) {
  for (int i = 0; i < 500; ++i) {
    EXPECT_TRUE(GameTools::GetRandomResult(100, 100));
    EXPECT_FALSE(GameTools::GetRandomResult(1, 100));
    EXPECT_TRUE(GameTools::GetRandomResult(0, 0));
  }
  // (50, 100) is true for r in 1..49: probability 0.49.
  int hits = 0;
  const int n = 40000;
  for (int i = 0; i < n; ++i) hits += GameTools::GetRandomResult(50, 100) ? 1 : 0;
  // One standard deviation is about 0.0025 for 40000 draws, so the tolerance is six of them.
  EXPECT_NEAR(static_cast<double>(hits) / n, 0.49, 0.015);
}

TEST(GameToolsRandomTest, RandomSeedUsesAllBits) {
  std::set<int32_t> seeds;
  bool negative = false;
  for (int i = 0; i < 200; ++i) {
    int32_t s = GameTools::GetRandomSeed();
    seeds.insert(s);
    negative = negative || s < 0;
  }
  // Repeats among 200 values from the 32-bit range are very rare, so the bound leaves ample room.
  // A negative seed shows that the sign bit is used as well.
  EXPECT_GT(seeds.size(), 190u);
  EXPECT_TRUE(negative);
}

// Needs at least one element, since index 0 is read before any check. {1,2,0} goes 0, 1, 2, 0 in
// three steps and passes; {1,0,2} is back at 0 after two and fails. The limit on steps ends the
// walk if repeated values lead into a loop that never reaches 0.
bool IsSingleCycle(const std::vector<int>& shuffled) {
  // shuffled holds 0..n-1; follow position -> value from 0 and count the steps back to 0.
  size_t steps = 0;
  int at = 0;
  do {
    at = shuffled[static_cast<size_t>(at)];
    ++steps;
  } while (at != 0 && steps <= shuffled.size());
  return steps == shuffled.size();
}

TEST(GameToolsRandomTest, DisorderBytesIsAlwaysOneCycle) {
  for (int i = 0; i < 50; ++i) {
    // Two elements have just one single cycle, the swap, so the result is fixed although the
    // shuffle is random.
    std::vector<int> two{1, 2};
    GameTools::GetDisorderBytes(two);
    EXPECT_EQ(two, (std::vector<int>{2, 1}));
  }
  std::set<std::vector<int>> outcomes;
  for (int round = 0; round < 300; ++round) {
    std::vector<int> a{0, 1, 2, 3, 4, 5, 6};
    GameTools::GetDisorderBytes(a);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // No value may stay in its place, because that would be a cycle of length one.
    for (int k = 0; k < 7; ++k) ASSERT_NE(a[static_cast<size_t>(k)], k);
    ASSERT_TRUE(IsSingleCycle(a));
    outcomes.insert(a);
  }
  // Seven elements allow 6! = 720 single cycles, so 300 rounds should give far more than 50
  // different ones.
  EXPECT_GT(outcomes.size(), 50u);  // really shuffled, not one fixed rotation

  std::vector<int> none;
  GameTools::GetDisorderBytes(none);
  EXPECT_TRUE(none.empty());
  std::vector<int> one{9};
  GameTools::GetDisorderBytes(one);
  EXPECT_EQ(one, (std::vector<int>{9}));
}

TEST(GameToolsRandomTest, RandomStringLengthAndAlphabet) {
  std::set<size_t> lengths;
  std::set<char> chars;
  for (int i = 0; i < 2000; ++i) {
    std::string s = GameTools::GetRandomString(6, 16);
    ASSERT_GE(s.size(), 6u);
    ASSERT_LE(s.size(), 16u);
    lengths.insert(s.size());
    for (char c : s) {
      ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << s;
      chars.insert(c);
    }
  }
  // Lengths 6 to 16 make 11 values, and ten digits with 26 letters make 36. At least 12000
  // characters are drawn, so a missing one would point to an error in the range.
  EXPECT_EQ(lengths.size(), 11u);
  EXPECT_EQ(chars.size(), 36u);
  EXPECT_EQ(GameTools::GetRandomString(0, 0), "");
  EXPECT_EQ(GameTools::GetRandomString(4, 4).size(), 4u);
}

// --- weighted pick -----------------------------------------------------------------------------

struct Reward : RandomObject {
  int id = 0;
  // Weight belongs to the base class, so it is assigned in the body; an initializer list cannot
  // name an inherited member.
  Reward(int i, int w) : id(i) { Weight = w; }
};

TEST(GameToolsPickTest, CountOutsideOneToSizeGivesBackTheVeryList) {
  auto list = std::make_shared<std::vector<Reward>>(std::vector<Reward>{{1, 0}, {2, 5}, {3, 0}});
  // The pointers are compared, so this expects the same list object and not an equal copy. A count
  // equal to the size also skips the weight filter.
  EXPECT_EQ(GameTools::GetRandomList(list, 3), list);  // zero weights and all
  EXPECT_EQ(GameTools::GetRandomList(list, 4), list);
  EXPECT_EQ(GameTools::GetRandomList(list, 0), list);
  EXPECT_EQ(GameTools::GetRandomList(list, -1), list);
  EXPECT_EQ(GameTools::GetRandomList(std::shared_ptr<std::vector<Reward>>(), 2), nullptr);
}

TEST(GameToolsPickTest, PicksCountDistinctRecordsOfNonZeroWeight) {
  auto list = std::make_shared<std::vector<Reward>>(
      std::vector<Reward>{{1, 0}, {2, 3}, {3, 7}, {4, 0}, {5, 1}, {6, 2}});
  for (int round = 0; round < 200; ++round) {
    // Four records have a weight, so three picks must leave one out and may not take any twice.
    auto picked = GameTools::GetRandomList(list, 3);
    ASSERT_NE(picked, list);
    ASSERT_EQ(picked->size(), 3u);
    std::set<int> ids;
    for (const Reward& r : *picked) {
      EXPECT_NE(r.Weight, 0);
      ids.insert(r.id);
    }
    EXPECT_EQ(ids.size(), 3u);
  }
}

TEST(GameToolsPickTest, FewerCandidatesThanCountGivesAllCandidates) {
  std::vector<Reward> list{{1, 0}, {2, 4}, {3, 0}, {4, 0}};
  // Count 3 is below the size 4, so the filter applies and leaves record 2 alone.
  auto picked = GameTools::GetRandomList(list, 3);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].id, 2);
  EXPECT_TRUE(GameTools::GetRandomList(std::vector<Reward>{{1, 0}, {2, 0}}, 1).empty());
}

TEST(GameToolsPickTest, WeightRaisesTheChanceOfBeingPicked) {
  // Weights close enough that every record wins now and then: about 67% for the heavy one and 11%
  // for each light one, so the bounds below sit many standard deviations from the expected counts.
  std::vector<Reward> list{{1, 10}, {2, 10}, {3, 40}, {4, 10}};
  std::map<int, int> firsts;
  // All four weights are above zero, so a pick of one is never empty and index 0 exists.
  for (int round = 0; round < 2000; ++round) firsts[GameTools::GetRandomList(list, 1)[0].id]++;
  // About 1340 of the 2000 rounds should go to record 3 and about 220 to each light one.
  EXPECT_GT(firsts[3], 1100);
  for (int light : {1, 2, 4}) {
    EXPECT_GT(firsts[light], 100) << light;
    EXPECT_GT(firsts[3], 3 * firsts[light]) << light;
  }
}

TEST(GameToolsPickTest, WorksOnPointersToRecords) {
  Reward a{1, 5}, b{2, 0}, c{3, 5};
  auto picked = GameTools::GetRandomList(std::vector<Reward*>{&a, &b, &c}, 2);
  ASSERT_EQ(picked.size(), 2u);
  // The search compares addresses: b has weight 0 and must not be picked.
  EXPECT_TRUE(std::find(picked.begin(), picked.end(), &b) == picked.end());
  // A null entry in the list is passed over like a record without weight.
  auto shared = GameTools::GetRandomList(
      std::vector<std::shared_ptr<Reward>>{std::make_shared<Reward>(1, 1), nullptr, std::make_shared<Reward>(3, 2)},
      1);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_NE(shared[0], nullptr);
}

// --- ranges ------------------------------------------------------------------------------------

TEST(GameToolsRangeTest, OverlapAndTouching) {
  struct Case {
    int l1, r1, l2, r2;
    bool overlap, overlapPro;
  };
  // The two checks differ only where ranges touch: 0..10 and 10..20 share one point, which counts
  // for IsOverlapPro but not for IsOverlap. The range 5..5 has no length, so even against itself
  // it overlaps only in the Pro form.
  const Case cases[] = {
      {0, 10, 5, 15, true, true},    {0, 10, 10, 20, false, true}, {10, 20, 0, 10, false, true},
      {0, 10, 11, 20, false, false}, {0, 30, 10, 20, true, true},  {10, 20, 0, 30, true, true},
      {5, 5, 5, 5, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameTools::IsOverlap(c.l1, c.r1, c.l2, c.r2), c.overlap) << c.l1 << ".." << c.r1 << " " << c.l2 << ".." << c.r2;
    EXPECT_EQ(GameTools::IsOverlapPro(c.l1, c.r1, c.l2, c.r2), c.overlapPro) << c.l1 << ".." << c.r1 << " " << c.l2 << ".." << c.r2;
  }
}

// --- time --------------------------------------------------------------------------------------

Clock::time_point At(int64_t ms) { return Clock::time_point(milliseconds(ms)); }

TEST(GameToolsTimeTest, TimeStampRoundsHalvesToEven) {
  EXPECT_EQ(GameTools::GetTimeStamp(true, At(1'499)), 1);
  EXPECT_EQ(GameTools::GetTimeStamp(true, At(1'500)), 2);
  // 2.5 s goes down to 2 while 1.5 s went up to 2, since both halves move to the even second.
  EXPECT_EQ(GameTools::GetTimeStamp(true, At(2'500)), 2);
  EXPECT_EQ(GameTools::GetTimeStamp(true, At(2'501)), 3);
  // With false the result is in milliseconds: 1000.5 becomes 1000, and 1001.5 below becomes 1002.
  EXPECT_EQ(GameTools::GetTimeStamp(false, Clock::time_point(std::chrono::microseconds(1'000'500))), 1000);
  EXPECT_EQ(GameTools::GetTimeStamp(false, Clock::time_point(std::chrono::microseconds(1'001'500))), 1002);
  EXPECT_EQ(GameTools::GetTimeStamp(true, At(1'704'123'000'000)), 1'704'123'000);
  // The clock form agrees with the explicit one.
  const int64_t now = GameTools::GetTimeStamp(true);
  // The two calls read the clock separately, and one rounds while the division cuts, so they may
  // differ by one.
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(GameTools::GetTimeStamp(false) / 1000), 1.0);
}

TEST(GameToolsTimeTest, DayStartIsTheLastMidnightAtUtcPlus8) {
  // 2024-01-01 15:30 UTC is 23:30 at UTC+8: the day began at 2023-12-31 16:00 UTC.
  EXPECT_EQ(GameTools::GetTimeStampStart(1'704'123'000), 1'704'038'400);
  // 2024-01-01 16:30 UTC is 00:30 on 2 January at UTC+8: the day began at 16:00 UTC.
  EXPECT_EQ(GameTools::GetTimeStampStart(1'704'126'600), 1'704'124'800);
  // Midnight itself starts its own day.
  EXPECT_EQ(GameTools::GetTimeStampStart(1'704'124'800), 1'704'124'800);
  // One second before midnight still belongs to the day before.
  EXPECT_EQ(GameTools::GetTimeStampStart(1'704'124'799), 1'704'038'400);
  const int64_t start = GameTools::GetTimeStampStart();
  const int64_t now = GameTools::GetCurrentTimestamp();
  EXPECT_LE(start, now);
  EXPECT_GT(start, now - 86400);
  // Adding the 8 hours, 28800 s, turns a UTC+8 midnight into a whole number of days.
  EXPECT_EQ((start + 28800) % 86400, 0);
}

TEST(GameToolsTimeTest, DaysBetweenStampsCountUtcPlus8CalendarDays) {
  const int64_t midnight = 1'704'124'800;  // 2024-01-02 00:00 at UTC+8
  // One second apart but on either side of midnight, so the count is 1; the next pair is 86399 s
  // apart within one day and gives 0.
  EXPECT_EQ(GameTools::GetTimesDtDays(midnight - 1, midnight), 1);
  EXPECT_EQ(GameTools::GetTimesDtDays(midnight, midnight + 86399), 0);
  EXPECT_EQ(GameTools::GetTimesDtDays(midnight - 86400, midnight + 86399), 1);
  EXPECT_EQ(GameTools::GetTimesDtDays(midnight, midnight + 10 * 86400 + 5), 10);
  // A later first stamp gives a negative count.
  EXPECT_EQ(GameTools::GetTimesDtDays(midnight + 5, midnight - 5), -1);
}

TEST(GameToolsTimeTest, DayCountDoesNotDependOnTheDeviceZone) {
  for (const char* tz : {"UTC0", "CST-8", "EST5EDT", "NZST-12"}) {
    testing::ScopedTimeZone zone(tz);
    EXPECT_EQ(GameTools::GetTimesDtDays(1'704'124'799, 1'704'124'800), 1) << tz;
    // The result is the second stamp minus the first, 250 - 100.
    EXPECT_EQ(GameTools::CompareTime("100", "250"), seconds(150)) << tz;
  }
}

TEST(GameToolsTimeTest, ConversionsBetweenStampsAndDates) {
  EXPECT_EQ(GameTools::ConvertToUnixTimestamp(At(1'999)), 1);
  // Cutting towards zero would give 0 here.
  EXPECT_EQ(GameTools::ConvertToUnixTimestamp(At(-1)), -1);  // rounded down
  EXPECT_EQ(GameTools::ConvertFromUnixTimestamp(86400), Clock::time_point(seconds(86400)));
  testing::ScopedTimeZone zone("CST-8");
  // 1970-01-01 00:00 UTC is 08:00 on the local clock at UTC+8.
  EXPECT_EQ(GameTools::ConvertIntDateTime(0).time_since_epoch(), seconds(28800));
  EXPECT_EQ(GameTools::ConvertIntDateTime(3600).time_since_epoch(), seconds(32400));
  // Text that is not a number counts as 0, leaving 60 - 0.
  EXPECT_EQ(GameTools::CompareTime("x", "60"), seconds(60));
}

class GameToolsRatingTest : public ::testing::Test {
 protected:
  // Places the stamp 10 s after a UTC+8 midnight, so the distance in calendar days does not depend
  // on the hour at which the test runs.
  void Rating(int score, int64_t daysAgo) {
    engine::PlayerPrefs::SetInt("Player_UserScore", score);
    engine::PlayerPrefs::SetString("Player_UserScoreTime",
                                   std::to_string(GameTools::GetTimeStampStart() - daysAgo * 86400 + 10));
  }
  testing::TestStores stores;
};

TEST_F(GameToolsRatingTest, ShouldUserScoreFollowsTheRatingValues) {
  // Must come before the first Rating call, which stores a score.
  EXPECT_TRUE(GameTools::ShouldUserScore());  // fresh install: score 0
  struct Case {
    int score;
    int64_t daysAgo;
    bool expected;
  };
  // Scores 5 and 9 are not asked again even after a long time. Scores 0 and -3 are asked on the
  // same day, -1 from the next day, and 1 to 4 only once more than three days have passed.
  const Case cases[] = {
      {5, 100, false}, {9, 0, false},  {0, 0, true},  {-3, 0, true},  {-1, 0, false}, {-1, 1, true},
      {1, 3, false},   {1, 4, true},   {4, 3, false}, {4, 30, true},
  };
  for (const Case& c : cases) {
    Rating(c.score, c.daysAgo);
    EXPECT_EQ(GameTools::ShouldUserScore(), c.expected) << "score " << c.score << ", " << c.daysAgo << " days ago";
  }
}

// --- texts -------------------------------------------------------------------------------------

TEST(GameToolsTextTest, LongBalanceFormat) {
  // Up to six digits are only grouped. Seven and eight digits are shown in thousands and nine or
  // ten in millions, rounded: 9999500 is 9999.5 thousand and becomes 10,000K. Input is text
  // because the largest values exceed 64 bits, and text that is not a number comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},
      {"999", "999"},
      {"1000", "1,000"},
      {"12345", "12,345"},
      {"999999", "999,999"},
      {"1234567", "1,235K"},
      {"1234499", "1,234K"},
      {"9999500", "10,000K"},
      {"9999499", "9,999K"},
      {"12345678", "12,346K"},
      {"123456789", "123M"},
      {"1234567891", "1,235M"},
      {"99999999999999999999999999999", "100,000ad"},
      {"999999999999999999999999999999", "999999999999999999999999999999"},  // no suffix left
      {"-1234", "-1,234"},
      {"-1234567", "-1,235K"},
      {"", ""},
      {"12a45", "12a45"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(GameTools::Numdispose(in), out) << in;
}

TEST(GameToolsTextTest, ShortBalanceFormatCutsWithoutRounding) {
  // Suffixes start at 100000 and the rest is cut, so 987654 gives 987K. From 10^12 on, and for
  // negative values, the text is returned as it came.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},          {"99999", "99999"},          {"100000", "100K"},
      {"987654", "987K"},  {"1000000", "1M"},           {"999999999", "999M"},
      {"1234567890", "1B"}, {"999999999999", "999B"},   {"1000000000000", "1000000000000"},
      {"123456.75", "123K"}, {"12.5", "12.5"},          {"abc", "abc"},
      {"-500000", "-500000"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(GameTools::NumdisposeShort(in), out) << in;
}

TEST(GameToolsTextTest, MoneyAndTimeTexts) {
  EXPECT_EQ(GameTools::MoneyString(0), "$0.00");
  EXPECT_EQ(GameTools::MoneyString(12.5), "$12.50");
  EXPECT_EQ(GameTools::MoneyString(1234.567), "$1,234.57");
  EXPECT_EQ(GameTools::MoneyString(1000000), "$1,000,000.00");
  EXPECT_EQ(GameTools::MoneyString(-0.25), "-$0.25");
  // The amount rounds to zero, so the minus sign has to go as well.
  EXPECT_EQ(GameTools::MoneyString(-0.001), "$0.00");

  EXPECT_EQ(GameTools::TimeFormat2Power(0), "00:00");
  EXPECT_EQ(GameTools::TimeFormat2Power(9), "00:09");
  EXPECT_EQ(GameTools::TimeFormat2Power(65), "01:05");
  EXPECT_EQ(GameTools::TimeFormat2Power(600), "10:00");
  // Minutes are not carried into hours: 6000 / 60 = 100. A negative time below is shown as zero.
  EXPECT_EQ(GameTools::TimeFormat2Power(6000), "100:00");
  EXPECT_EQ(GameTools::TimeFormat2Power(-5), "00:00");
}

TEST(GameToolsTextTest, MoneyRoundsToCentsHalvesToEven) {
  EXPECT_EQ(GameTools::FormatMoneyText(1.234f), 1.23f);
  EXPECT_EQ(GameTools::FormatMoneyText(1.236f), 1.24f);
  // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 cents are true halves and go to 12 and
  // 38.
  EXPECT_EQ(GameTools::FormatMoneyText(0.125f), 0.12f);  // exact half: to even
  EXPECT_EQ(GameTools::FormatMoneyText(0.375f), 0.38f);
  EXPECT_EQ(GameTools::FormatMoneyText(10.1f), 10.1f);
  EXPECT_EQ(GameTools::FormatMoneyText(-2.5f), -2.5f);
}

// --- scene -------------------------------------------------------------------------------------

TEST(GameToolsSceneTest, RemoveAllChildrenKeepsTheParent) {
  engine::Engine eng;
  engine::Scene& scene = *eng.Scenes().ActiveScene();
  engine::GameObject* parent = scene.CreateObject("list");
  // Handles test false once their object is gone, whereas raw pointers would be left dangling.
  std::vector<engine::Handle<engine::GameObject>> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(scene.CreateObject("item", parent->transform())->handle());
  // Placed under the first item to show that removal takes whole subtrees.
  engine::GameObject* grandchild = scene.CreateObject("icon", kids[0]->transform());
  auto grandHandle = grandchild->handle();

  GameTools::RemoveAllChildren(parent);
  GameTools::RemoveAllChildren(nullptr);
  // The checks wait for one engine step, so the removal need not show at once.
  eng.Step(1.0f / 60);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  EXPECT_TRUE(parent->IsAlive());
  for (auto& k : kids) EXPECT_FALSE(k);
  EXPECT_FALSE(grandHandle);
}

}  // namespace
}  // namespace bd
