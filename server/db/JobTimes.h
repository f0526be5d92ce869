#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace bd::server {

// How long the request jobs of each kind waited for the database (a lane, or the batch before
// theirs) and how long they then took (every attempt, pauses and the commit included), kept as
// histograms with eight buckets to each doubling (9% apart): enough to tell a tail made of
// queueing from one made of the transaction, in a few KiB per kind however long it runs.
class JobTimes {
 public:
  struct Summary {
    uint64_t jobs = 0;
    // Runs of the jobs, first ones included: more than `jobs` by the conflicts run again.
    uint64_t attempts = 0;
    // Round trips to a database server on the job's lane, every attempt's (0 on SQLite).
    uint64_t roundTrips = 0;
    double queueMeanUs = 0;
    double queueP50Us = 0;
    double queueP99Us = 0;
    double runMeanUs = 0;
    double runP50Us = 0;
    double runP99Us = 0;
  };

  void Record(std::string_view label, int64_t queueUs, int64_t runUs, int attempts, uint64_t roundTrips = 0);
  // Per label; quantiles are the upper bounds of their buckets.
  std::map<std::string, Summary, std::less<>> Summaries() const;
  // Starts every count afresh (a benchmark's measured run).
  void Clear();
  // Adds what `other` counted (instances' counts taken together).
  void AddFrom(const JobTimes& other);

 private:
  static constexpr int kPerDoubling = 8;
  static constexpr int kBuckets = kPerDoubling * 27;  // the last one holds everything from 2^26 µs (67 s) on
  struct Histogram {
    std::array<uint64_t, kBuckets> counts{};
    uint64_t n = 0;
    double sumUs = 0;
    void Add(int64_t us);
    void AddFrom(const Histogram& other);
    double Quantile(double q) const;
  };
  struct Kind {
    Histogram queue;
    Histogram run;
    uint64_t attempts = 0;
    uint64_t roundTrips = 0;
  };
  static int BucketOf(int64_t us);
  static double UpperBoundOf(int bucket);

  mutable std::mutex mutex_;
  std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace bd::server
