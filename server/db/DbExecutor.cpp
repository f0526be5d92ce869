#include "db/DbExecutor.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "db/DatabaseError.h"

namespace bd::server {
namespace {
constexpr size_t kMaxBatch = 256;
// A job that meets this many conflicts in a row is answered "busy" rather than run again.
constexpr int kMaxAttempts = 20;
// After this many conflicts in a row a job runs alone among its instance's lanes: on a hot row
// the lanes would otherwise keep failing each other.
constexpr int kAloneAfter = 2;
}

void DbExecutor::Tx::Undo() { db_.UndoJob(); }

void DbExecutor::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  if (!db_.Shared()) {
    thread_ = std::thread([this] { Loop(); });
    return;
  }
  for (int i = 0; i < db_.Lanes(); ++i) {
    auto lane = std::make_unique<Lane>();
    lane->index = i;
    lane->lossesSeen = losses_.load();
    Lane* own = lane.get();
    lane->thread = std::thread([this, own] { LaneLoop(*own); });
    lanes_.push_back(std::move(lane));
  }
}

void DbExecutor::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (auto& lane : lanes_) lane->thread.join();
  lanes_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

std::string DbExecutor::Run(const Job& job, std::string_view label, TxIsolation isolation) {
  static thread_local std::binary_semaphore done{0};
  Pending pending;
  pending.job = &job;
  pending.label = label;
  pending.isolation = isolation;
  pending.done = &done;
  const auto queued = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_) throw DatabaseError("the server is stopping");
    queue_.push_back(&pending);
  }
  wake_.notify_one();
  done.acquire();
  // The database thread wakes only the first caller of a batch, who wakes the rest: each wake-up
  // can cost the waking thread its core, and the database thread is the one every request waits for.
  if (pending.leads) {
    for (Pending* p = pending.next; p != nullptr;) {
      Pending* following = p->next;  // read first: once woken, p may be gone
      p->done->release();
      p = following;
    }
  }
  // Here, on the caller's thread, once the others of the batch are woken: the database thread
  // only read the clock.
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  times_.Record(label, duration_cast<microseconds>(pending.taken - queued).count(),
                duration_cast<microseconds>(pending.finished - pending.taken).count(), pending.attempts,
                pending.roundTrips);
  if (pending.error) std::rethrow_exception(pending.error);
  return std::move(pending.result);
}

std::map<std::string, uint64_t, std::less<>> DbExecutor::Conflicts() const {
  std::lock_guard<std::mutex> lock(conflictsMutex_);
  return conflicts_;
}

void DbExecutor::CountConflict(std::string_view label) {
  std::lock_guard<std::mutex> lock(conflictsMutex_);
  auto it = conflicts_.find(label);
  if (it == conflicts_.end()) it = conflicts_.emplace(std::string(label), 0).first;
  ++it->second;
}

bool DbExecutor::Take(std::vector<Pending*>& batch, size_t most) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
  if (queue_.empty()) return false;
  while (!queue_.empty() && batch.size() < most) {
    batch.push_back(queue_.front());
    queue_.pop_front();
  }
  return true;
}

void DbExecutor::Answer(std::vector<Pending*>& batch) {
  // Every result is in place before the first caller wakes; past that, a record may be gone.
  for (size_t i = 0; i + 1 < batch.size(); ++i) batch[i]->next = batch[i + 1];
  if (!batch.empty()) {
    batch.front()->leads = true;
    batch.front()->done->release();
  }
  batch.clear();
}

void DbExecutor::Loop() {
  pthread_setname_np(pthread_self(), "bd-db");
  std::vector<Pending*> batch;
  while (Take(batch, kMaxBatch)) {
    const auto taken = std::chrono::steady_clock::now();
    {
      auto dbLock = db_.Lock();
      bool begun = false;
      try {
        db_.Begin();
        begun = true;
      } catch (...) {
        for (Pending* p : batch) p->error = std::current_exception();
      }
      if (begun) {
        Tx tx(db_);
        for (Pending* p : batch) {
          try {
            db_.Prepare("SAVEPOINT job")->Run();
            try {
              p->result = (*p->job)(tx);
              db_.Prepare("RELEASE job")->Run();
            } catch (...) {
              p->error = std::current_exception();
              db_.Prepare("ROLLBACK TO job")->Run();
              db_.Prepare("RELEASE job")->Run();
            }
          } catch (...) {
            if (!p->error) p->error = std::current_exception();
          }
        }
        try {
          db_.Commit();
        } catch (...) {
          // Nothing of the batch was kept, so no caller may be told otherwise.
          db_.Rollback();
          for (Pending* p : batch) p->error = std::current_exception();
        }
      }
    }
    const auto done = std::chrono::steady_clock::now();
    for (Pending* p : batch) {
      p->taken = taken;
      p->finished = done;
    }
    Answer(batch);
    // After the answers, so no caller waits for it.
    if (db_.WalFrames() >= db_.RestartLogFrames()) {
      bool idle = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle = queue_.empty();
      }
      auto dbLock = db_.Lock();
      db_.KeepLogShort(idle);
    }
  }
}

void DbExecutor::LaneLoop(Lane& lane) {
  pthread_setname_np(pthread_self(), "bd-db");
  const Database::LaneUse use(db_, lane.index);
  // On a shared database every job is a transaction of its own: a conflict then costs one
  // job's retry, not a whole batch's.
  std::vector<Pending*> one;
  while (Take(one, 1)) {
    Pending& p = *one.front();
    p.taken = std::chrono::steady_clock::now();
    {
      auto dbLock = db_.Lock();
      const uint64_t roundTrips = db_.LaneRoundTrips();
      RunAlone(p, lane);
      p.roundTrips = db_.LaneRoundTrips() - roundTrips;
    }
    p.finished = std::chrono::steady_clock::now();
    Answer(one);
  }
}

bool DbExecutor::ReadyLane(Lane& lane) {
  const uint64_t losses = losses_.load();
  if (!lane.reconnect && db_.Connected()) {
    if (lane.lossesSeen == losses) return true;
    // Another lane lost its connection since this one last looked: one round trip tells
    // whether this one went too, instead of a client being told so.
    try {
      db_.Exec("SELECT 1");
      lane.lossesSeen = losses;
      return true;
    } catch (const DatabaseError&) {
    }
  }
  if (!db_.Reconnect()) return false;
  lane.reconnect = false;
  lane.lossesSeen = losses;
  return true;
}

void DbExecutor::RunAlone(Pending& p, Lane& lane) {
  // A lost connection is opened again first, and if the server is still away that is said at
  // once instead of waiting on it.
  if (!ReadyLane(lane)) {
    p.error = std::make_exception_ptr(
        DatabaseError("the database server cannot be reached", DatabaseError::Kind::kConnectionLost));
    return;
  }
  Tx tx(db_);
  for (int attempt = 1;; ++attempt) {
    p.attempts = attempt;
    try {
      const LaneGate::Pass pass(gate_, attempt > kAloneAfter);
      db_.BeginJob(p.isolation);
      std::string result = (*p.job)(tx);
      db_.CommitJob();
      p.result = std::move(result);
      p.error = nullptr;
      return;
    } catch (const DatabaseError& e) {
      db_.Rollback();
      if (e.GetKind() == DatabaseError::Kind::kConnectionLost) {
        // Whether a commit in flight went through is unknown, so the job is not run again here:
        // the client's retry finds its stored reply if it did.
        lane.reconnect = true;
        losses_.fetch_add(1);
        p.error = std::current_exception();
        return;
      }
      if (e.GetKind() != DatabaseError::Kind::kConflict) {
        p.error = std::current_exception();
        return;
      }
      CountConflict(p.label);
      if (attempt == kMaxAttempts) {
        p.error = std::make_exception_ptr(DatabaseError(
            "gave up after " + std::to_string(attempt) + " conflicts: " + e.what(), DatabaseError::Kind::kBusy));
        return;
      }
      // A short pause that grows and differs between instances, so the same ones do not collide
      // again at once. Short, because every job queued behind this one waits through it too.
      const auto pause =
          std::chrono::microseconds(static_cast<int>(lane.jitter() % (200u * static_cast<unsigned>(attempt))));
      std::this_thread::sleep_for(pause);
    } catch (...) {
      db_.Rollback();
      p.error = std::current_exception();
      return;
    }
  }
}

}  // namespace bd::server
