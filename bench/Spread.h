#pragma once
// Medians and 99th percentiles of per-operation timings, reported as benchmark counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bd::bench {

// Sets median_<unit> and p99_<unit> from the timings (sorted in place); nothing when empty.
inline void ReportSpread(benchmark::State& state, std::vector<double>& values, const std::string& unit) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  state.counters["median_" + unit] = values[values.size() / 2];
  state.counters["p99_" + unit] = values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

}  // namespace bd::bench
