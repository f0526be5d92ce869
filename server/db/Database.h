#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "db/Statement.h"

struct sqlite3;

namespace bd::server {

// The one SQLite connection of the server (WAL mode). All use happens under Lock(); statements
// are prepared once and reset after each use through Query.
class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool Open(const std::string& path, std::string* error);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

  // Borrowed cached statement, reset when the returned handle goes away.
  class Query {
   public:
    explicit Query(Statement& s) : s_(&s) {}
    ~Query() { s_->Reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Statement* operator->() { return s_; }
    Statement& operator*() { return *s_; }

   private:
    Statement* s_;
  };
  Query Prepare(const char* sql);

  void Exec(const char* sql);
  void Begin();
  void Commit();
  void Rollback();
  int64_t LastInsertId() const;
  int Changes() const;

 private:
  // Copies the write-ahead log into the database file on its own connection and thread, so no
  // request waits for a checkpoint (and its disk syncs) while holding the lock.
  void CheckpointLoop(sqlite3* connection);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopCheckpointer_ = false;
  // Keyed by the SQL text's address: every caller passes a literal or a static string.
  std::unordered_map<const char*, std::unique_ptr<Statement>> cache_;
};

}  // namespace bd::server
