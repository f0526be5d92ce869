#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/GameReplay.h"

namespace bd::server {

// Worker processes of this same build that replay games (see ReplayWorker), so that a replay
// runs apart from the server's request threads and from the engine of a client that embeds the
// server. Workers start on demand, up to a limit (the cores by default); each replay has a time
// limit. A worker that crashes, hangs or answers nonsense is killed and replaced; its replay
// comes back as not done, and nothing else is affected.
class ReplayPool {
 public:
  struct Settings {
    std::string executable;  // started as "<executable> --replay-worker"
    int workers = 0;         // 0: one per core
    int timeLimitMs = 2000;  // per replay; a fresh worker gets startAllowanceMs more
    int startAllowanceMs = 10000;
  };
  // Where the replays' time went, summed since the pool was made (milliseconds of wall time).
  struct Stats {
    int64_t replays = 0;     // answered by a worker
    int64_t failed = 0;      // not done (a worker crashed, hung, or could not start)
    int64_t waited = 0;      // had to wait for a free worker
    double waitMs = 0;       // waiting for a free worker
    double waitMaxMs = 0;
    int64_t spawns = 0;      // workers started (a replaced worker counts again)
    double spawnMs = 0;      // starting them, on the caller's side
    double exchangeMs = 0;   // from sending a request to reading its whole answer
    double exchangeMaxMs = 0;
    double workerWallMs = 0; // the replays as the workers timed them (the rest of an exchange is
    double workerCpuMs = 0;  // the pipes, the answer's text and waiting to be woken)
    int busyPeak = 0;        // most workers replaying at once
  };
  struct Outcome {
    bool done = false;          // a worker answered; `result` holds the replay
    GameReplayResult result;
    std::string failure;        // why not done
  };

  explicit ReplayPool(Settings settings);
  ~ReplayPool();
  ReplayPool(const ReplayPool&) = delete;
  ReplayPool& operator=(const ReplayPool&) = delete;

  // Replays one game on a free worker, waiting for one when all are busy. Thread-safe.
  Outcome Replay(int seed, const std::string& inputLog);
  // Starts up to `count` workers (never past the limit) on a thread of the pool's own, one after
  // another, each counted free only once it has answered one replay: the first games then find
  // a worker with its designer data read instead of waiting for one to start, and the start
  // costs at most one core at a time. Returns at once; Stop ends it. Starting stops at the first
  // worker that fails (the replays then start their own and say why).
  void StartWorkers(int count);
  // Ends every worker; later replays fail at once.
  void Stop();
  int maxWorkers() const { return max_; }
  // Workers started so far (a replaced worker counts again).
  int started() const;
  Stats stats() const;

 private:
  struct Worker {
    pid_t pid = -1;
    int fd = -1;  // our end of the socket pair that is the worker's standard input and output
    std::string pending;
    bool fresh = true;
  };
  std::unique_ptr<Worker> Spawn(std::string* error);
  static void Kill(Worker& w);
  bool Exchange(Worker& w, const std::string& request, std::string& answer, std::string& failure) const;
  void StartInBackground(int count);
  // Back to the free list, or ended when the pool is stopping or the worker failed.
  void GiveBack(std::unique_ptr<Worker> w, bool ok, const std::string& failure);

  Settings settings_;
  int max_ = 1;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Worker>> idle_;
  int live_ = 0;
  int started_ = 0;
  int busy_ = 0;
  Stats stats_;
  bool stopping_ = false;
  std::thread starter_;
  int startingFd_ = -1;  // the worker the starter is waiting on: Stop cuts it short
};

}  // namespace bd::server
