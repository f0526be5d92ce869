#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/Database.h"
#include "db/JobTimes.h"
#include "db/LaneGate.h"

namespace bd::server {

// Runs request jobs one after another on one thread, many to a transaction ("group commit"):
// each job gets its own savepoint, the batch is committed once, and only then are the callers
// answered. One commit and one hand-off per batch instead of per request is what keeps many
// concurrent clients fast; the order is still strictly one job at a time. On a database server
// shared with other instances each job is its own serializable transaction instead, run again
// (a bounded number of times) when it conflicts with another's: one thread per lane of the
// database (Database::OpenLanes), each taking the next job, so as many jobs run at once, each on
// one connection from its begin to its commit.
class DbExecutor {
 public:
  // The job's view of its transaction.
  class Tx {
   public:
    explicit Tx(Database& db) : db_(db) {}
    Database& Db() { return db_; }
    // Undoes everything this job wrote so far; it may go on writing afterwards.
    void Undo();

   private:
    Database& db_;
  };
  using Job = std::function<std::string(Tx&)>;

  explicit DbExecutor(Database& db) : db_(db) {}
  ~DbExecutor() { Stop(); }
  DbExecutor(const DbExecutor&) = delete;
  DbExecutor& operator=(const DbExecutor&) = delete;

  void Start();
  // Finishes what is queued, then ends the thread.
  void Stop();
  // The job's result once its batch is committed; rethrows what the job threw (its writes undone).
  // `label` names the kind of job in the conflict counts; `isolation` is its transaction's on a
  // database server.
  std::string Run(const Job& job, std::string_view label = {}, TxIsolation isolation = TxIsolation::kSerializable);
  // Conflicts met (each one a job run again or answered busy), per label; unlabelled jobs
  // count under "".
  std::map<std::string, uint64_t, std::less<>> Conflicts() const;
  // How long jobs waited for the database and then took, per label.
  JobTimes& Times() { return times_; }

 private:
  struct Pending {
    const Job* job = nullptr;
    std::string_view label;
    TxIsolation isolation = TxIsolation::kSerializable;
    std::string result;
    std::exception_ptr error;
    // The waiting thread's own; it outlives the wait, unlike this record.
    std::binary_semaphore* done = nullptr;
    // The rest of the batch, for the first caller, who wakes them; see Run.
    Pending* next = nullptr;
    bool leads = false;
    // Set by the database thread: when it took the job, when it was done, and how many times it ran.
    std::chrono::steady_clock::time_point taken;
    std::chrono::steady_clock::time_point finished;
    int attempts = 1;
    uint64_t roundTrips = 0;
  };
  // A thread on one lane of a shared database; its fields are its own thread's.
  struct Lane {
    int index = 0;
    // Set when a job lost the connection to the database server.
    bool reconnect = false;
    // Losses any lane met that this one has checked its own connection against.
    uint64_t lossesSeen = 0;
    std::minstd_rand jitter{std::random_device{}()};
    std::thread thread;
  };
  // Batches on the one connection of an SQLite file.
  void Loop();
  // One job at a time on `lane` of a shared database.
  void LaneLoop(Lane& lane);
  // Whether the lane's connection can take a job, after opening it again if needed.
  bool ReadyLane(Lane& lane);
  // One job in a transaction of its own, on a shared database.
  void RunAlone(Pending& p, Lane& lane);
  void CountConflict(std::string_view label);
  // Whether a job is waiting or the executor stops; takes up to `most` jobs into `batch`.
  bool Take(std::vector<Pending*>& batch, size_t most);
  static void Answer(std::vector<Pending*>& batch);

  Database& db_;
  std::thread thread_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  LaneGate gate_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending*> queue_;
  bool running_ = false;
  bool stopping_ = false;
  // Connections lost so far, by any lane: the others check theirs before their next job (a loss
  // is most often the server restarting, which ends every connection).
  std::atomic<uint64_t> losses_{0};
  mutable std::mutex conflictsMutex_;
  std::map<std::string, uint64_t, std::less<>> conflicts_;
  JobTimes times_;
};

}  // namespace bd::server
