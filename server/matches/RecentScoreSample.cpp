/*
 * Keeps each room's latest score list in memory and queries the database when the kept list no
 * longer serves. Of checks the entry under the mutex, marks it as being read, releases the lock
 * for the query and takes it again to store the result. Lists are shared and const, so a caller's
 * list stays valid after the map has moved on to a newer one.
 */
#include "matches/RecentScoreSample.h"

#include <chrono>

namespace bd::server {

RecentScoreSample::RecentScoreSample(int64_t maxAgeMs, std::function<int64_t()> clockMs)
    : maxAgeMs_(maxAgeMs), clockMs_(std::move(clockMs)) {}

int64_t RecentScoreSample::SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool RecentScoreSample::Serves(const Kept& kept, int size, int enough) {
  return kept.scores && kept.size == size && static_cast<int>(kept.scores->size()) >= enough;
}

std::shared_ptr<const RecentScoreSample::Scores> RecentScoreSample::Of(Database& db, int roomId, int size,
                                                                       int enough) {
  // Taken before the read, so what is kept is never counted younger than it is.
  const int64_t now = clockMs_();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Kept& kept = rooms_[roomId];
    if (Serves(kept, size, enough) && (now - kept.readAt < maxAgeMs_ || kept.reading)) return kept.scores;
    kept.reading = true;
  }
  std::shared_ptr<const Scores> read;
  try {
    read = std::make_shared<const Scores>(MatchStore::RecentRatedScores(db, roomId, size));
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Left set, the flag would let an expired list go on being served as if a read were still
    // under way.
    rooms_[roomId].reading = false;
    throw;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  Kept& kept = rooms_[roomId];
  // A slower read that began earlier does not replace a newer one.
  if (!kept.scores || kept.readAt <= now) kept = Kept{read, now, size, false};
  kept.reading = false;
  return read;
}

}  // namespace bd::server
