#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <random>
#include <semaphore>
#include <string>
#include <thread>

#include "db/Database.h"

namespace bd::server {

// Runs request jobs one after another on one thread, many to a transaction ("group commit"):
// each job gets its own savepoint, the batch is committed once, and only then are the callers
// answered. One commit and one hand-off per batch instead of per request is what keeps many
// concurrent clients fast; the order is still strictly one job at a time. On a database server
// shared with other instances each job is its own serializable transaction instead, run again
// (a bounded number of times) when it conflicts with another instance's.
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
  std::string Run(const Job& job);

 private:
  struct Pending {
    const Job* job = nullptr;
    std::string result;
    std::exception_ptr error;
    // The waiting thread's own; it outlives the wait, unlike this record.
    std::binary_semaphore* done = nullptr;
    // The rest of the batch, for the first caller, who wakes them; see Run.
    Pending* next = nullptr;
    bool leads = false;
  };
  void Loop();
  // One job in a transaction of its own, on a shared database.
  void RunAlone(Pending& p);

  Database& db_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending*> queue_;
  bool running_ = false;
  bool stopping_ = false;
  // Set when a job lost the connection to the database server; used on the database thread only.
  bool reconnect_ = false;
  std::minstd_rand jitter_{std::random_device{}()};
};

}  // namespace bd::server
