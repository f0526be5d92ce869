/*
 * Sorts durations into logarithmic buckets and reads means and quantiles back from the counts.
 * Record files a job's queue and run time under its label, and Summaries works the totals out into
 * a map of its own. One mutex per object guards the labels and their counts.
 */
#include "db/JobTimes.h"

#include <algorithm>
#include <cmath>

namespace bd::server {

int JobTimes::BucketOf(int64_t us) {
  // Bucket 0 is under a microsecond; bucket b from 1 on ends at 2^(b / 8) µs.
  if (us < 1) return 0;
  // 3 µs has a log2 of 1.585, times 8 is 12.7, so it lands in bucket 13, which ends at about 3.08
  // µs.
  const int b = static_cast<int>(std::ceil(std::log2(static_cast<double>(us)) * kPerDoubling));
  // Exactly 1 µs computes to 0 and is raised to 1, as bucket 0 is for shorter times.
  return std::clamp(b, 1, kBuckets - 1);
}

double JobTimes::UpperBoundOf(int bucket) {
  return bucket == 0 ? 1.0 : std::exp2(static_cast<double>(bucket) / kPerDoubling);
}

void JobTimes::Histogram::Add(int64_t us) {
  ++counts[static_cast<size_t>(BucketOf(us))];
  ++n;
  sumUs += static_cast<double>(std::max<int64_t>(us, 0));
}

void JobTimes::Histogram::AddFrom(const Histogram& other) {
  for (size_t b = 0; b < counts.size(); ++b) counts[b] += other.counts[b];
  n += other.n;
  sumUs += other.sumUs;
}

double JobTimes::Histogram::Quantile(double q) const {
  if (n == 0) return 0;
  // The first bucket by which at least q of the values are in.
  const auto rank = static_cast<uint64_t>(std::ceil(q * static_cast<double>(n)));
  uint64_t seen = 0;
  for (int b = 0; b < kBuckets; ++b) {
    seen += counts[static_cast<size_t>(b)];
    // A rank of at least 1 keeps q = 0 from stopping at an empty first bucket. With 10 values, q =
    // 0.99 gives rank 10, the largest value's bucket.
    if (seen >= std::max<uint64_t>(rank, 1)) return UpperBoundOf(b);
  }
  return UpperBoundOf(kBuckets - 1);
}

void JobTimes::Record(std::string_view label, int64_t queueUs, int64_t runUs, int attempts, uint64_t roundTrips) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = kinds_.find(label);
  if (it == kinds_.end()) it = kinds_.emplace(std::string(label), Kind{}).first;
  it->second.queue.Add(queueUs);
  it->second.run.Add(runUs);
  it->second.attempts += static_cast<uint64_t>(std::max(attempts, 0));
  it->second.roundTrips += roundTrips;
}

std::map<std::string, JobTimes::Summary, std::less<>> JobTimes::Summaries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<std::string, Summary, std::less<>> out;
  for (const auto& [label, kind] : kinds_) {
    Summary s;
    s.jobs = kind.run.n;
    s.attempts = kind.attempts;
    s.roundTrips = kind.roundTrips;
    // Record adds to both histograms together, so this check also covers the division by queue.n.
    if (s.jobs > 0) {
      s.queueMeanUs = kind.queue.sumUs / static_cast<double>(kind.queue.n);
      s.runMeanUs = kind.run.sumUs / static_cast<double>(kind.run.n);
    }
    s.queueP50Us = kind.queue.Quantile(0.5);
    s.queueP99Us = kind.queue.Quantile(0.99);
    s.runP50Us = kind.run.Quantile(0.5);
    s.runP99Us = kind.run.Quantile(0.99);
    out.emplace(label, s);
  }
  return out;
}

void JobTimes::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  kinds_.clear();
}

void JobTimes::AddFrom(const JobTimes& other) {
  if (&other == this) return;
  // Copied under the other's lock and merged under this one's, never holding both, so two objects
  // adding each other cannot deadlock.
  std::map<std::string, Kind, std::less<>> theirs;
  {
    std::lock_guard<std::mutex> lock(other.mutex_);
    theirs = other.kinds_;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [label, kind] : theirs) {
    Kind& mine = kinds_[label];
    mine.queue.AddFrom(kind.queue);
    mine.run.AddFrom(kind.run);
    mine.attempts += kind.attempts;
    mine.roundTrips += kind.roundTrips;
  }
}

}  // namespace bd::server
