/*
 * Finds games still waiting for a replay and works through them from one background thread. Loop
 * sleeps until a second passes or Notify wakes it, then RunOnce reads the due games, replays them
 * on several threads and hands each outcome to the executor, which either applies the verdict or
 * postpones the game. The mutex guards the two wake-up flags, not the work itself.
 */
#include "replay/ReplayVerifier.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "matches/MatchStore.h"
#include "replay/ReplayVerdict.h"
#include "util/ServerLog.h"

namespace bd::server {

ReplayVerifier::ReplayVerifier(Database& db, DbExecutor& executor, const ServerConfig& config, ReplayPool& pool,
                               std::function<int64_t()> clock)
    : db_(db), executor_(executor), config_(config), pool_(pool), clock_(std::move(clock)) {}

ReplayVerifier::~ReplayVerifier() { Stop(); }

void ReplayVerifier::Start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
}

// Setting the flag under the mutex keeps the wake-up from falling between Loop's check and its
// sleep. The join waits for a pass already running; a second call finds nothing to join.
void ReplayVerifier::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReplayVerifier::Notify() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notified_ = true;
  }
  wake_.notify_all();
}

void ReplayVerifier::Loop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || notified_; });
      if (stopping_) return;
      // Cleared before the pass, so a Notify that arrives during it starts another one at once.
      notified_ = false;
    }
    try {
      RunOnce();
    } catch (const std::exception& e) {
      ServerLog::Error(std::string("replay verifier: ") + e.what());
    }
  }
}

int ReplayVerifier::RunOnce() {
  const int64_t now = clock_();
  std::vector<MatchStore::Unverified> due;
  {
    // The reader is released at the end of this block, before the slow replays begin.
    Database::Reader reader = db_.Read();
    due = MatchStore::UnverifiedGames(*reader, now, 4 * pool_.maxWorkers());
  }
  if (due.empty()) return 0;
  std::atomic<size_t> next{0};
  std::atomic<int> settled{0};
  auto work = [&] {
    // The atomic counter gives each index to one thread, and a thread that finishes early simply
    // takes the next game.
    for (size_t i = next++; i < due.size(); i = next++) {
      const MatchStore::Unverified& g = due[i];
      ReplayPool::Outcome outcome = pool_.Replay(g.seed, g.inputLog);
      executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
        Database& db = tx.Db();
        if (outcome.done) {
          if (ReplayVerdict::Apply(db, config_, g.gameId, g.matchId, g.reportedScore, g.reportedParams, outcome.result,
                                   clock_()))
            ++settled;
        } else {
          // Doubles the wait per earlier attempt, up to 64 times: with a 30 second setting, 0
          // attempts wait 30 s, 3 wait 240 s, and 6 or more wait 1,920 s.
          const int64_t wait = static_cast<int64_t>(config_.replayRetrySeconds) << std::min(g.attempts, 6);
          MatchStore::PostponeVerification(db, g.gameId, clock_() + wait);
          ServerLog::Warn("game " + std::to_string(g.gameId) + " still unverified (" + outcome.failure + ")");
        }
        return {};
      });
    }
  };
  // The calling thread works too: 3 due games and 8 workers give 3 threads, of which 2 are
  // helpers.
  const size_t threads = std::min(due.size(), static_cast<size_t>(pool_.maxWorkers()));
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  // The helpers use due, next and settled by reference, so they must end before this function
  // returns.
  for (auto& h : helpers) h.join();
  return settled;
}

}  // namespace bd::server
