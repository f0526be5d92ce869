#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/DbExecutor.h"
#include "replay/ReplayPool.h"

namespace bd::server {

// Retries the replays that did not finish when their "game/end" came (a worker crashed or ran
// out of time, or the server stopped): until a game is verified its match is not settled and
// nothing is paid. Due games are replayed on the pool, one thread per worker, and each result
// is committed through the database thread; a failed try waits longer each time.
class ReplayVerifier {
 public:
  ReplayVerifier(Database& db, DbExecutor& executor, const ServerConfig& config, ReplayPool& pool,
                 std::function<int64_t()> clock);
  ~ReplayVerifier();
  ReplayVerifier(const ReplayVerifier&) = delete;
  ReplayVerifier& operator=(const ReplayVerifier&) = delete;

  void Start();
  void Stop();
  // A game was left unverified: look again soon.
  void Notify();
  // Runs one pass over the due games on the calling thread; returns how many were settled on
  // a replay. For tests and the thread's loop.
  int RunOnce();

 private:
  void Loop();

  Database& db_;
  DbExecutor& executor_;
  const ServerConfig& config_;
  ReplayPool& pool_;
  std::function<int64_t()> clock_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool notified_ = false;
};

}  // namespace bd::server
