// The console's daily chart: scales in whole steps and bars in proportion to the day's matches.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "admin/DailyChart.h"
#include "admin/Html.h"

namespace bd::server::test {
namespace {

// Returns the first capture group of each match, in text order, so a pattern needs one group
// around the value it is after.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

TEST(ConsoleChartTest, ScalesStepEvenlyAndBarsFollowTheCounts) {
  struct Case {
    std::vector<int64_t> matches;
    std::vector<std::string> left;  // matches scale, top to bottom
    // The top label of `left` as a plain number, since "2,000" with its comma can't be used in the
    // division below.
    double top;
  } cases[] = {
      {{0, 1}, {"4", "3", "2", "1", "0"}, 4},
      {{0, 0}, {"4", "3", "2", "1", "0"}, 4},
      {{6, 3}, {"8", "6", "4", "2", "0"}, 8},
      {{1234, 17}, {"2,000", "1,500", "1,000", "500", "0"}, 2000},
  };
  for (const Case& c : cases) {
    std::vector<DailyChart::Day> days;
    // Consecutive midnights from day 20000 after the epoch. The 64-bit casts come before the
    // multiplication, as seconds since 1970 outgrow 32 bits in 2038.
    for (size_t i = 0; i < c.matches.size(); ++i) days.push_back({int64_t(86400) * int64_t(20000 + i), c.matches[i], 250, 0});
    const std::string svg = DailyChart::Svg(days);
    EXPECT_EQ(All(svg, "text-anchor=\"end\" fill=\"#AEB6D9\">([^<]*)<"), c.left);
    const std::vector<std::string> heights = All(svg, "height=\"([^\"]*)\" fill=\"#3D7BFF\"><title>");
    // A day without matches must still yield a bar, of height 0, or the indices of `heights` and
    // `matches` would drift apart. For {6, 3} under a top of 8 the bars are 226 * 6 / 8 = 169.5
    // and 84.75.
    ASSERT_EQ(heights.size(), c.matches.size());
    // The plot is 226 units high; a bar is its day's share of the scale's top.
    for (size_t i = 0; i < heights.size(); ++i)
      EXPECT_NEAR(std::stod(heights[i]), 226.0 * static_cast<double>(c.matches[i]) / c.top, 0.1);
  }
}

TEST(ConsoleChartTest, MoneyAndTimesAreWrittenPlainly) {
  EXPECT_EQ(Html::Money(0), "$0.00");
  EXPECT_EQ(Html::Money(105), "$1.05");
  // Whole dollars of -50 cents are 0, which carries no sign, so the minus has to be written
  // separately.
  EXPECT_EQ(Html::Money(-50), "-$0.50");
  EXPECT_EQ(Html::Money(123456789), "$1,234,567.89");
  EXPECT_EQ(Html::Number(-1234567), "-1,234,567");
  EXPECT_EQ(Html::Time(1766700000), "2025-12-25 22:00");
  // Zero stands for no time and must not show as a date in 1970.
  EXPECT_EQ(Html::Time(0), "-");
  EXPECT_EQ(Html::Escape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

}  // namespace
}  // namespace bd::server::test
