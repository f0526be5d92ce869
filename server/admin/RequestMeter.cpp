/*
 * Keeps per-second request counts in a ring of 64 slots under one mutex, beside a lock-free total.
 */
#include "admin/RequestMeter.h"

#include <algorithm>

namespace bd::server {

void RequestMeter::Count(int64_t now) {
  total_.fetch_add(1, std::memory_order_relaxed);
  const size_t slot = static_cast<size_t>(now % kBuckets);
  std::lock_guard<std::mutex> lock(mutex_);
  // Seconds 66 and 130 share slot 2, so a slot holding another second restarts at zero.
  if (second_[slot] != now) {
    second_[slot] = now;
    count_[slot] = 0;
  }
  ++count_[slot];
}

double RequestMeter::PerSecond(int64_t now, int seconds) const {
  seconds = std::clamp(seconds, 1, 60);
  uint64_t sum = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  for (int64_t s = now - seconds; s < now; ++s) {
    const size_t slot = static_cast<size_t>(s % kBuckets);
    // Skips slots left from older seconds.
    if (second_[slot] == s) sum += count_[slot];
  }
  return static_cast<double>(sum) / seconds;
}

}  // namespace bd::server
