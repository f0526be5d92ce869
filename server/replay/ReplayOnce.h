#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "replay/ReplayPool.h"

namespace bd::server {

// One game's replays in this process run one at a time, and a copy of a log that was just
// replayed (the same game/end sent several times at once, before the first is stored) takes
// that replay's outcome instead of replaying it again. So copies of one game/end hold at most one
// replay worker however many come at once; other games' replays are not held up.
class ReplayOnce {
 public:
  using Run = std::function<ReplayPool::Outcome()>;
  // `game` names the game (its player, number and seed); `run` replays `log` when no copy of it
  // was replayed while this call waited.
  ReplayPool::Outcome Replay(const std::string& game, const std::string& log, const Run& run);
  // Calls for `game` running or waiting now; 0 once it is forgotten.
  int Callers(const std::string& game) const;

 private:
  struct Game {
    std::mutex running;  // held while this game's log is replayed
    int callers = 0;     // under mutex_
    bool replayed = false;
    std::string log;  // the last log replayed, and its outcome
    ReplayPool::Outcome outcome;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Game>> games_;
};

}  // namespace bd::server
