#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bd::server {

// The overview's chart, drawn here as SVG: matches per day as bars (left scale), money in and
// money out per day as lines (right scale).
class DailyChart {
 public:
  struct Day {
    int64_t start = 0;  // 00:00 UTC, seconds
    int64_t matches = 0;
    int64_t inCents = 0;
    int64_t outCents = 0;
  };
  static std::string Svg(const std::vector<Day>& days);
};

}  // namespace bd::server
