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
}

void DbExecutor::Tx::Undo() { db_.Prepare("ROLLBACK TO job")->Run(); }

void DbExecutor::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
}

void DbExecutor::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

std::string DbExecutor::Run(const Job& job) {
  static thread_local std::binary_semaphore done{0};
  Pending pending;
  pending.job = &job;
  pending.done = &done;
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
  if (pending.error) std::rethrow_exception(pending.error);
  return std::move(pending.result);
}

void DbExecutor::Loop() {
  pthread_setname_np(pthread_self(), "bd-db");
  std::vector<Pending*> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty() && stopping_) return;
      // On a shared database every job is a transaction of its own: a conflict then costs one
      // job's retry, not a whole batch's.
      const size_t most = db_.Shared() ? 1 : kMaxBatch;
      while (!queue_.empty() && batch.size() < most) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
    }
    if (db_.Shared()) {
      auto dbLock = db_.Lock();
      RunAlone(*batch.front());
    } else {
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
    // Every result is in place before the first caller wakes; past that, a record may be gone.
    for (size_t i = 0; i + 1 < batch.size(); ++i) batch[i]->next = batch[i + 1];
    if (!batch.empty()) {
      batch.front()->leads = true;
      batch.front()->done->release();
    }
    batch.clear();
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

void DbExecutor::RunAlone(Pending& p) {
  // The last job lost the connection: open it again first, and if the server is still away say so
  // at once instead of waiting on it.
  if (reconnect_ || !db_.Connected()) {
    if (!db_.Reconnect()) {
      p.error = std::make_exception_ptr(
          DatabaseError("the database server cannot be reached", DatabaseError::Kind::kConnectionLost));
      return;
    }
    reconnect_ = false;
  }
  Tx tx(db_);
  for (int attempt = 1;; ++attempt) {
    try {
      db_.BeginJob();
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
        reconnect_ = true;
        p.error = std::current_exception();
        return;
      }
      if (e.GetKind() != DatabaseError::Kind::kConflict) {
        p.error = std::current_exception();
        return;
      }
      if (attempt == kMaxAttempts) {
        p.error = std::make_exception_ptr(DatabaseError(
            "gave up after " + std::to_string(attempt) + " conflicts: " + e.what(), DatabaseError::Kind::kBusy));
        return;
      }
      // A short pause that grows and differs between instances, so the same ones do not collide
      // again at once. Short, because every job queued behind this one waits through it too.
      const auto pause = std::chrono::microseconds(static_cast<int>(jitter_() % (200u * static_cast<unsigned>(attempt))));
      std::this_thread::sleep_for(pause);
    } catch (...) {
      db_.Rollback();
      p.error = std::current_exception();
      return;
    }
  }
}

}  // namespace bd::server
