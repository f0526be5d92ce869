#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "db/Database.h"
#include "matches/MatchStore.h"

namespace bd::server {

// The rooms' latest replayed scores as the house draws from them, kept for a moment and shared
// by the match begins of that moment: in a room that gives the house at once, every begin would
// otherwise read the same thousand games and their players' ratings.
class RecentScoreSample {
 public:
  using Scores = std::vector<MatchStore::RatedScore>;
  // `clockMs`: a steady clock in milliseconds.
  explicit RecentScoreSample(int64_t maxAgeMs, std::function<int64_t()> clockMs = SteadyMilliseconds);

  // The room's last `size` scores (MatchStore::RecentRatedScores), read through `db` when those
  // kept are older than the max age, or fewer than `enough`: in a room still filling up every
  // new score counts. Safe from any thread; the read runs outside the lock, and while one
  // thread reads a room the others take what is kept, if it is enough.
  std::shared_ptr<const Scores> Of(Database& db, int roomId, int size, int enough);

  static int64_t SteadyMilliseconds();

 private:
  struct Kept {
    std::shared_ptr<const Scores> scores;
    int64_t readAt = 0;
    int size = 0;
    bool reading = false;
  };
  // Whether `kept` serves a request for `size` scores with at least `enough` of them.
  static bool Serves(const Kept& kept, int size, int enough);

  const int64_t maxAgeMs_;
  const std::function<int64_t()> clockMs_;
  std::mutex mutex_;
  std::map<int, Kept> rooms_;  // by room id: the config's rooms only
};

}  // namespace bd::server
