#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace bd::server {

// Counts answered requests in one-second buckets, for the console's requests per second.
class RequestMeter {
 public:
  // `now`: seconds on a steady clock.
  void Count(int64_t now);
  // Mean per second over the last `seconds` whole seconds before `now` (at most 60).
  double PerSecond(int64_t now, int seconds = 10) const;
  uint64_t Total() const { return total_.load(std::memory_order_relaxed); }

 private:
  static constexpr int kBuckets = 64;
  mutable std::mutex mutex_;
  std::array<int64_t, kBuckets> second_{};
  std::array<uint64_t, kBuckets> count_{};
  std::atomic<uint64_t> total_{0};
};

}  // namespace bd::server
