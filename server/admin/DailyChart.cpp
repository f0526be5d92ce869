/*
 * Draws the daily figures as one SVG string: a bar per day for matches and two lines for money in
 * and money out. It first finds the largest values, rounds them up to scale tops, and builds small
 * functions that turn a day index or a value into a position. The grid, bars, lines and legend are
 * then appended in that order, and since SVG paints in document order, the lines lie over the
 * bars.
 */
#include "admin/DailyChart.h"

#include <algorithm>
#include <cstdio>

#include "admin/Html.h"

namespace bd::server {
namespace {

// The margins leave a plot of 772 by 226: 900 - 56 - 72 and 300 - 34 - 40. The legend sits in the
// top margin, the day labels in the bottom one.
constexpr double kWidth = 900, kHeight = 300, kLeft = 56, kRight = 72, kTop = 34, kBottom = 40;

std::string F(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", v);
  return out;
}

// A round top for a scale: 1, 2 or 5 times a power of ten, at least `v` and 1.
int64_t NiceTop(int64_t v) {
  // Tries 1, 2, 5, then 10, 20, 50 and so on until one reaches the value: 37 gives 50. A value of
  // 0 gives 1, so a scale is never zero high.
  int64_t step = 1;
  while (true) {
    for (int64_t m : {1, 2, 5})
      if (m * step >= v) return std::max<int64_t>(m * step, 1);
    step *= 10;
  }
}

}  // namespace

std::string DailyChart::Svg(const std::vector<Day>& days) {
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  int64_t maxMatches = 0, maxCents = 0;
  for (const Day& d : days) {
    maxMatches = std::max(maxMatches, d.matches);
    maxCents = std::max({maxCents, d.inCents, d.outCents});
  }
  // Four grid steps of whole matches each.
  const int64_t topMatches = NiceTop((maxMatches + 3) / 4) * 4;
  // Rounded in whole hundreds of cents: 12345 becomes 123, then 200, so the top is 20000. The
  // floor of 100 keeps yCents from dividing by zero when no money moved.
  const int64_t topCents = NiceTop(std::max<int64_t>(maxCents, 100) / 100) * 100;
  // An empty list counts as one slot, which avoids a division by zero; the chart then has a grid
  // but no bars.
  const size_t n = std::max<size_t>(days.size(), 1);
  const double slot = plotW / static_cast<double>(n);
  // The middle of a day's slot. With 14 days a slot is about 55.1 wide, so the first day is
  // centred near 83.6.
  auto x = [&](size_t i) { return kLeft + slot * (static_cast<double>(i) + 0.5); };
  // SVG's y grows downwards, so the value's height is taken off the baseline: 0 lies at 260 and
  // the top of the scale at 34.
  auto yMatches = [&](int64_t v) { return kTop + plotH - plotH * static_cast<double>(v) / static_cast<double>(topMatches); };
  auto yCents = [&](int64_t v) { return kTop + plotH - plotH * static_cast<double>(v) / static_cast<double>(topCents); };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"Matches and money per day\" "
                    "width=\"" + F(kWidth) + "\" height=\"" + F(kHeight) + "\" viewBox=\"0 0 " + F(kWidth) + " " +
                    F(kHeight) + "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">";
  // Grid and both scales.
  for (int i = 0; i <= 4; ++i) {
    const double y = kTop + plotH * i / 4.0;
    svg += "<line x1=\"" + F(kLeft) + "\" y1=\"" + F(y) + "\" x2=\"" + F(kLeft + plotW) + "\" y2=\"" + F(y) +
           "\" stroke=\"#3A4475\" stroke-width=\"1\"/>";
    // The first line is the top of the scale and the last is 0. Both tops are multiples of 4, so
    // the labels divide without a remainder.
    const int64_t m = topMatches * (4 - i) / 4;
    const int64_t c = topCents * (4 - i) / 4;
    svg += "<text x=\"" + F(kLeft - 8) + "\" y=\"" + F(y + 4) + "\" text-anchor=\"end\" fill=\"#AEB6D9\">" +
           Html::Escape(Html::Number(m)) + "</text>";
    svg += "<text x=\"" + F(kLeft + plotW + 8) + "\" y=\"" + F(y + 4) + "\" fill=\"#AEB6D9\">" +
           Html::Escape(Html::Money(c)) + "</text>";
  }
  // Bars and day labels.
  for (size_t i = 0; i < days.size(); ++i) {
    // The bar fills 60 percent of its slot and leaves the rest as the gap to its neighbours.
    const double barW = slot * 0.6;
    const double y = yMatches(days[i].matches);
    svg += "<rect x=\"" + F(x(i) - barW / 2) + "\" y=\"" + F(y) + "\" width=\"" + F(barW) + "\" height=\"" +
           F(kTop + plotH - y) + "\" fill=\"#3D7BFF\"><title>" + Html::Escape(Html::Day(days[i].start)) + ": " +
           Html::Escape(Html::Number(days[i].matches)) + " matches</title></rect>";
    svg += "<text x=\"" + F(x(i)) + "\" y=\"" + F(kTop + plotH + 18) + "\" text-anchor=\"middle\" fill=\"#AEB6D9\">" +
           Html::Escape(Html::Day(days[i].start)) + "</text>";
  }
  // Money lines with a dot per day.
  auto line = [&](int64_t Day::*field, const char* colour, const char* name) {
    // The points make up a single polyline, so the dots are collected apart and appended after it,
    // which also paints them over the line.
    std::string points;
    std::string dots;
    for (size_t i = 0; i < days.size(); ++i) {
      const double y = yCents(days[i].*field);
      points += F(x(i)) + "," + F(y) + " ";
      dots += "<circle cx=\"" + F(x(i)) + "\" cy=\"" + F(y) + "\" r=\"3.5\" fill=\"" + colour + "\"><title>" +
              Html::Escape(Html::Day(days[i].start)) + ": " + name + " " + Html::Escape(Html::Money(days[i].*field)) +
              "</title></circle>";
    }
    return "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2.5\"/>" + dots;
  };
  // Both lines use the money scale on the right, so they can be compared directly; where they
  // meet, money out is painted on top.
  svg += line(&Day::inCents, "#2ECC71", "money in");
  svg += line(&Day::outCents, "#F5C542", "money out");
  // Legend.
  svg += "<rect x=\"" + F(kLeft) + "\" y=\"10\" width=\"12\" height=\"12\" fill=\"#3D7BFF\"/>"
         "<text x=\"" + F(kLeft + 18) + "\" y=\"20\" fill=\"#FFFFFF\">matches</text>"
         "<rect x=\"" + F(kLeft + 100) + "\" y=\"14\" width=\"18\" height=\"4\" fill=\"#2ECC71\"/>"
         "<text x=\"" + F(kLeft + 124) + "\" y=\"20\" fill=\"#FFFFFF\">money in (deposits)</text>"
         "<rect x=\"" + F(kLeft + 280) + "\" y=\"14\" width=\"18\" height=\"4\" fill=\"#F5C542\"/>"
         "<text x=\"" + F(kLeft + 304) + "\" y=\"20\" fill=\"#FFFFFF\">money out (payouts paid)</text>";
  return svg + "</svg>";
}

}  // namespace bd::server
