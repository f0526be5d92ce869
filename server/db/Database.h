#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "db/Connection.h"
#include "db/Statement.h"

struct sqlite3;

namespace bd::server {

// The writing connection of the server: to an SQLite file (WAL mode), or to a database server
// that several server instances share (a target such as "postgresql://user@host/name"). On a
// database server there can be several writing connections ("lanes", see OpenLanes), each with
// its own statements and lock; a thread bound to a lane (LaneUse) uses that one, every other
// thread lane 0. All use happens under Lock(); statements are prepared once per lane and reset
// after each use through Query.
class Database {
 public:
  // Whether `target` names a database server rather than an SQLite file: a URL of the
  // "postgresql://" or "postgres://" scheme, or libpq's "key=value" form ("host=/run/pg dbname=x").
  static bool IsServerTarget(const std::string& target);
  // The back end for server targets, for programs built with one; without it such a target is
  // refused. Set before the first Open.
  static void SetServerOpener(ConnectionOpener opener);

  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool Open(const std::string& path, std::string* error);
  // Once no other thread uses the database; the caller may hold lane 0's lock.
  void Close();
  bool IsOpen() const { return db_ != nullptr || lanes_.front()->remote != nullptr; }
  // On a database server: opens writing connections until there are `count` (at least 1), so
  // that as many transactions run at once. An SQLite file keeps its one writer (true, 1 lane).
  // Before the lanes are used; false and `error` when one cannot be opened.
  bool OpenLanes(int count, std::string* error);
  int Lanes() const { return static_cast<int>(lanes_.size()); }
  // Binds the calling thread to lane `lane` of `db` for as long as it lives: Lock, Prepare and
  // the transaction calls of `db` then use that lane's connection.
  class LaneUse {
   public:
    LaneUse(Database& db, int lane);
    ~LaneUse();
    LaneUse(const LaneUse&) = delete;
    LaneUse& operator=(const LaneUse&) = delete;

   private:
    const Database* previousDb_;
    size_t previousLane_;
  };
  // On a database server other instances may write at the same time: what one instance keeps in
  // memory is not the whole truth, and transactions can meet conflicts (DbExecutor retries them).
  bool Shared() const { return lanes_.front()->remote != nullptr; }
  // How often a request that waits for a change (a rival, a payment) reads again on a shared
  // database: the change may come through another instance, which wakes nobody here.
  static constexpr std::chrono::milliseconds kSharedPollInterval{200};
  // After a lost connection: drops the prepared statements and connects again (the calling
  // thread's lane); false while the database server is still away.
  bool Reconnect();
  // False once the database server dropped the connection (any user of it may have found out).
  bool Connected() const;
  // Bytes the database takes (file, or on the server).
  int64_t StoredBytes();

  // The calling thread's lane.
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(Current().mutex); }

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
  // Statements are cached (per lane) by the address of `sql`: pass a literal or other text that
  // lives as long as this database and is never reused for another statement.
  Query Prepare(const char* sql);

  // A connection of its own, lent to one thread at a time, for reads outside the writer's lock.
  // In WAL mode it sees every committed batch and never waits for the writer (nor the writer for
  // it); callers are only answered after their batch commits, so a client always reads its own
  // writes. Only reads: the connection is query-only.
  class Reader {
   public:
    Reader(Database& owner, std::unique_ptr<Database> db, uint64_t generation)
        : owner_(&owner), db_(std::move(db)), generation_(generation) {}
    ~Reader();
    Reader(Reader&& other) noexcept = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Reader& operator=(Reader&&) = delete;
    Database& operator*() { return *db_; }
    Database* operator->() { return db_.get(); }

   private:
    Database* owner_;
    std::unique_ptr<Database> db_;
    uint64_t generation_;
  };
  // Throws DatabaseError when no reading connection can be opened.
  Reader Read();

  void Exec(const char* sql);
  void Begin();
  void Commit();
  void Rollback();
  // Begin and a savepoint named "job"; its release and Commit (one round trip each on a server;
  // see Connection::BeginJob). `isolation` counts on a database server only: the SQLite file has
  // one writer.
  void BeginJob(TxIsolation isolation = TxIsolation::kSerializable);
  void CommitJob();
  // Undoes everything the current job wrote so far (Connection::UndoJob on a database server,
  // back to the savepoint "job" on the SQLite file); it may go on writing afterwards.
  void UndoJob();
  // On a database server, right after BeginJob: sends `read` (a statement from Prepare) with the
  // job's first round trip, outside its transaction (it reads what is committed, as a reading
  // connection does). False, with nothing sent, when that cannot be: on the SQLite file, or
  // once the transaction has begun on the server.
  bool SendAhead(Statement& read);
  // On a database server: makes `sent` the job's guard (Connection::Guard). Nothing on SQLite.
  void Guard(Statement& sent);
  // Round trips to the database server so far, by every lane and reading connection; 0 on SQLite.
  uint64_t RoundTrips() const { return roundTrips_->load(std::memory_order_relaxed); }
  // The calling thread's lane's own round trips so far; 0 on SQLite.
  uint64_t LaneRoundTrips() const;
  int Changes() const;
  // Between transactions, under Lock(): starts the write-ahead log over once it is long (`idle`:
  // nobody is waiting for the database, so a pause costs nothing).
  void KeepLogShort(bool idle = true);
  // Frames in the write-ahead log after the last commit.
  int WalFrames() const { return walFrames_.load(std::memory_order_relaxed); }
  // Log length (4 KiB frames) at which KeepLogShort starts it over; 32768 (128 MiB) by default.
  int RestartLogFrames() const { return restartLogFrames_.load(std::memory_order_relaxed); }
  void SetRestartLogFrames(int frames) { restartLogFrames_.store(frames, std::memory_order_relaxed); }

 private:
  // One writing connection with its statements. SQLite has one, without `remote`.
  struct Lane {
    std::unique_ptr<Connection> remote;
    // Keyed by the SQL text's address: every caller passes a literal or a static string.
    std::unordered_map<const char*, std::unique_ptr<Statement>> cache;
    std::mutex mutex;
  };
  Lane& Current();
  const Lane& Current() const;

  // Copies the write-ahead log into the database file on its own connection and thread, so no
  // request waits for a checkpoint (and its disk syncs) while holding the lock.
  void CheckpointLoop(sqlite3* connection);
  static int OnWalCommit(void* self, sqlite3* connection, const char* name, int frames);
  bool OpenReader(const std::string& path, std::string* error);
  bool OpenServer(const std::string& target, bool readOnly, std::string* error);
  void GiveBack(std::unique_ptr<Database> reader, uint64_t generation);

  sqlite3* db_ = nullptr;
  // Never empty, and lane 0 lives as long as the database. On a database server lane 0's
  // `remote` is set instead of db_; more lanes only after OpenLanes, and they stay until Close.
  std::vector<std::unique_ptr<Lane>> lanes_ = OneLane();
  static std::vector<std::unique_ptr<Lane>> OneLane();
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopCheckpointer_ = false;
  std::atomic<int> walFrames_{0};
  // Shared with the reading connections, which count into their owner's.
  std::shared_ptr<std::atomic<uint64_t>> roundTrips_ = std::make_shared<std::atomic<uint64_t>>(0);
  std::atomic<int> restartLogFrames_{32768};
  std::string path_;
  // Idle reading connections; they grow to the number of threads reading at once.
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Database>> readers_;
  // Counts Close calls, so a reader lent before one is not kept after it.
  uint64_t readersGeneration_ = 0;
};

}  // namespace bd::server
