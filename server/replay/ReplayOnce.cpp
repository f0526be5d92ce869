#include "replay/ReplayOnce.h"

namespace bd::server {

ReplayPool::Outcome ReplayOnce::Replay(const std::string& game, const std::string& log, const Run& run) {
  std::shared_ptr<Game> g;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Game>& slot = games_[game];
    if (!slot) slot = std::make_shared<Game>();
    g = slot;
    ++g->callers;
  }
  ReplayPool::Outcome outcome;
  {
    std::lock_guard<std::mutex> running(g->running);
    // The whole log is compared, not a hash of it: a log made to collide must not borrow
    // another log's outcome.
    if (g->replayed && g->log == log) {
      outcome = g->outcome;
    } else {
      outcome = run();
      g->replayed = true;
      g->log = log;
      g->outcome = outcome;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The last caller forgets the game: a later game/end of it is not a copy sent at once, and is
  // either refused as already in or replayed afresh.
  if (--g->callers == 0) games_.erase(game);
  return outcome;
}

int ReplayOnce::Callers(const std::string& game) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = games_.find(game);
  return it == games_.end() ? 0 : it->second->callers;
}

}  // namespace bd::server
