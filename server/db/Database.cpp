#include "db/Database.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <mutex>

#include "db/DatabaseError.h"
#include "db/SqliteStatement.h"

namespace bd::server {
namespace {

// Which back end serves server targets; written once at start-up, before any Open.
ConnectionOpener& ServerOpener() {
  static ConnectionOpener opener;
  return opener;
}

// The lane the calling thread is bound to, and of which database (see Database::LaneUse).
thread_local const Database* tLaneDb = nullptr;
thread_local size_t tLane = 0;

}  // namespace

Database::~Database() { Close(); }

std::vector<std::unique_ptr<Database::Lane>> Database::OneLane() {
  std::vector<std::unique_ptr<Lane>> lanes;
  lanes.push_back(std::make_unique<Lane>());
  return lanes;
}

Database::Lane& Database::Current() {
  return tLaneDb == this && tLane < lanes_.size() ? *lanes_[tLane] : *lanes_.front();
}
const Database::Lane& Database::Current() const {
  return tLaneDb == this && tLane < lanes_.size() ? *lanes_[tLane] : *lanes_.front();
}

Database::LaneUse::LaneUse(Database& db, int lane) : previousDb_(tLaneDb), previousLane_(tLane) {
  tLaneDb = &db;
  tLane = static_cast<size_t>(lane);
}
Database::LaneUse::~LaneUse() {
  tLaneDb = previousDb_;
  tLane = previousLane_;
}

bool Database::OpenLanes(int count, std::string* error) {
  if (!Shared()) return true;
  std::string target;
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    target = path_;
  }
  while (Lanes() < count) {
    std::string why;
    std::unique_ptr<Connection> made = ServerOpener()(target, &why);
    if (!made) {
      if (error) *error = why;
      return false;
    }
    made->CountRoundTripsIn(roundTrips_);
    auto lane = std::make_unique<Lane>();
    lane->remote = std::move(made);
    lanes_.push_back(std::move(lane));
  }
  return true;
}

bool Database::Connected() const {
  const Lane& lane = Current();
  return lane.remote != nullptr ? lane.remote->Healthy() : db_ != nullptr;
}

bool Database::IsServerTarget(const std::string& target) {
  if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return true;
  // libpq's "keyword=value ..." form starts with a keyword: letters and underscores, then '='.
  size_t i = 0;
  while (i < target.size() && std::isspace(static_cast<unsigned char>(target[i]))) ++i;
  const size_t start = i;
  while (i < target.size() && (std::islower(static_cast<unsigned char>(target[i])) || target[i] == '_')) ++i;
  while (i < target.size() && target[i] == ' ') ++i;
  return i > start && i < target.size() && target[i] == '=';
}

void Database::SetServerOpener(ConnectionOpener opener) { ServerOpener() = std::move(opener); }

bool Database::OpenServer(const std::string& target, bool readOnly, std::string* error) {
  if (!ServerOpener()) {
    if (error) *error = "this program cannot use a database server (it is built for SQLite files only)";
    return false;
  }
  std::string why;
  std::unique_ptr<Connection>& remote = lanes_.front()->remote;
  remote = ServerOpener()(target, &why);
  if (!remote) {
    if (error) *error = why;
    return false;
  }
  remote->CountRoundTripsIn(roundTrips_);
  if (readOnly) {
    try {
      remote->MakeReadOnly();
    } catch (const DatabaseError& e) {
      if (error) *error = e.what();
      remote.reset();
      return false;
    }
  }
  return true;
}

bool Database::Reconnect() {
  Lane& lane = Current();
  if (lane.remote == nullptr) return db_ != nullptr;
  lane.cache.clear();
  return lane.remote->Reconnect();
}

int64_t Database::StoredBytes() {
  if (Connection* remote = Current().remote.get()) return remote->StoredBytes();
  int64_t pages = 0;
  int64_t pageSize = 0;
  {
    Query q = Prepare("PRAGMA page_count");
    if (q->Step()) pages = q->Int(0);
  }
  {
    Query q = Prepare("PRAGMA page_size");
    if (q->Step()) pageSize = q->Int(0);
  }
  return pages * pageSize;
}

namespace {

// SQLite's allocation statistics take one process-wide mutex on every allocation, which the
// writer and every reading thread then share; nothing here reads them. It can only be set
// before SQLite starts: when something else in the process started it first, it stays on.
void TurnOffAllocationStatistics() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

bool Database::Open(const std::string& path, std::string* error) {
  Close();
  if (IsServerTarget(path)) {
    if (!OpenServer(path, false, error)) return false;
    std::lock_guard<std::mutex> lock(readersMutex_);
    path_ = path;
    return true;
  }
  TurnOffAllocationStatistics();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    if (error) *error = std::string("cannot open database: ") + (db_ ? sqlite3_errmsg(db_) : path);
    Close();
    return false;
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    Exec("PRAGMA wal_autocheckpoint=0");
    // Small on purpose. When a page split reorders its new pages, SQLite parks one page under
    // the lock-byte page's number (1 GiB into the file), and the commit then walks the writer's
    // whole page cache to drop pages past the end of a file smaller than that. With 16 MiB it
    // cost the writer more the longer the server ran; the pages it misses come from the OS.
    Exec("PRAGMA cache_size=-2048");
    Exec("PRAGMA temp_store=MEMORY");
    // A log started over is cut back to this size instead of staying at its longest.
    Exec("PRAGMA journal_size_limit=134217728");
    // WAL is the point: a file that cannot hold it (an in-memory database) is refused.
    Query mode = Prepare("PRAGMA journal_mode");
    if (!mode->Step() || mode->Text(0) != "wal") throw DatabaseError("database does not support WAL mode");
  } catch (const DatabaseError& e) {
    if (error) *error = e.what();
    Close();
    return false;
  }
  sqlite3* checkpointConnection = nullptr;
  if (sqlite3_open_v2(path.c_str(), &checkpointConnection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    if (error) *error = "cannot open the checkpoint connection";
    sqlite3_close_v2(checkpointConnection);
    Close();
    return false;
  }
  sqlite3_busy_timeout(checkpointConnection, 5000);
  walFrames_.store(0, std::memory_order_relaxed);
  sqlite3_wal_hook(db_, &Database::OnWalCommit, this);
  // A connection learns the file is in WAL mode only when it first reads it; until then a
  // checkpoint on it does nothing at all (and the log grows for as long as the server runs).
  if (sqlite3_exec(checkpointConnection, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    if (error) {
      *error = std::string("cannot read through the checkpoint connection: ") + sqlite3_errmsg(checkpointConnection);
    }
    sqlite3_close_v2(checkpointConnection);
    Close();
    return false;
  }
  stopCheckpointer_ = false;
  checkpointer_ = std::thread([this, checkpointConnection] { CheckpointLoop(checkpointConnection); });
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    path_ = path;
  }
  return true;
}

bool Database::OpenReader(const std::string& path, std::string* error) {
  if (IsServerTarget(path)) return OpenServer(path, true, error);
  // Each reader is used by one thread at a time (it is lent), so SQLite's own mutex is not needed.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    if (error) *error = std::string("cannot open a reading connection: ") + (db_ ? sqlite3_errmsg(db_) : path);
    Close();
    return false;
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA query_only=1");
    Exec("PRAGMA cache_size=-2048");
    Query mode = Prepare("PRAGMA journal_mode");
    if (!mode->Step() || mode->Text(0) != "wal") throw DatabaseError("database is not in WAL mode");
  } catch (const DatabaseError& e) {
    if (error) *error = e.what();
    Close();
    return false;
  }
  return true;
}

Database::Reader Database::Read() {
  std::string path;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    if (!readers_.empty()) {
      std::unique_ptr<Database> reader = std::move(readers_.back());
      readers_.pop_back();
      return Reader(*this, std::move(reader), readersGeneration_);
    }
    path = path_;
    generation = readersGeneration_;
  }
  if (path.empty()) throw DatabaseError("database is not open");
  auto reader = std::make_unique<Database>();
  reader->roundTrips_ = roundTrips_;
  std::string error;
  if (!reader->OpenReader(path, &error)) throw DatabaseError(error);
  return Reader(*this, std::move(reader), generation);
}

void Database::GiveBack(std::unique_ptr<Database> reader, uint64_t generation) {
  std::lock_guard<std::mutex> lock(readersMutex_);
  // A reader lent before Close (and a reopen, perhaps of another file) is not kept.
  if (path_.empty() || generation != readersGeneration_) return;
  // A connection the database server dropped is not lent again.
  if (reader->Shared() && !reader->Connected()) return;
  readers_.push_back(std::move(reader));
}

Database::Reader::~Reader() {
  if (db_ != nullptr) owner_->GiveBack(std::move(db_), generation_);
}

int Database::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
  static_cast<Database*>(self)->walFrames_.store(frames, std::memory_order_relaxed);
  return SQLITE_OK;
}

void Database::KeepLogShort(bool idle) {
  // SQLite starts the log over only when a write begins with every frame copied into the
  // database file. Under steady load the background checkpoint never sees that moment (the next
  // batch is always already writing), so the log would grow for as long as the load lasts. Here,
  // between batches, the few frames it has not copied yet are copied, and the next batch writes
  // from the start of the log again. That pass syncs the file, which can take a while on a busy
  // disk, so it is rare: once per `restartLogFrames_` frames, and while requests are waiting only
  // once the log is four times as long. Busy (the background pass holds the checkpoint lock):
  // the next batch tries again.
  if (db_ == nullptr || WalFrames() < (idle ? RestartLogFrames() : 4 * RestartLogFrames())) return;
  int logFrames = 0;
  int copied = 0;
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) == SQLITE_OK &&
      logFrames >= 0 && copied == logFrames) {
    walFrames_.store(0, std::memory_order_relaxed);
  }
}

void Database::CheckpointLoop(sqlite3* connection) {
  std::unique_lock<std::mutex> lock(checkpointMutex_);
  while (!stopCheckpointer_) {
    // While the log is long, copy continuously, so the writer's own pass has little left.
    const bool longLog = WalFrames() >= RestartLogFrames() / 2;
    const auto pause = longLog ? std::chrono::milliseconds(5) : std::chrono::milliseconds(250);
    checkpointWake_.wait_for(lock, pause, [this] { return stopCheckpointer_; });
    lock.unlock();
    int logFrames = 0;
    int copied = 0;
    sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    lock.lock();
  }
  lock.unlock();
  sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_close_v2(connection);
}

void Database::Close() {
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    path_.clear();
    readers_.clear();
    ++readersGeneration_;
  }
  if (checkpointer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(checkpointMutex_);
      stopCheckpointer_ = true;
    }
    checkpointWake_.notify_all();
    checkpointer_.join();
  }
  // Lane 0 itself stays: its lock may be held by the caller (Close under Lock()).
  lanes_.resize(1);
  lanes_.front()->cache.clear();
  lanes_.front()->remote.reset();
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Database::Query Database::Prepare(const char* sql) {
  Lane& lane = Current();
  auto it = lane.cache.find(sql);
  if (it == lane.cache.end()) {
    std::unique_ptr<Statement> made;
    if (lane.remote != nullptr) {
      made = lane.remote->Prepare(sql);
    } else {
      made = std::make_unique<SqliteStatement>(db_, sql);
    }
    it = lane.cache.emplace(sql, std::move(made)).first;
  }
  return Query(*it->second);
}

void Database::Exec(const char* sql) {
  if (Connection* remote = Current().remote.get()) return remote->Exec(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw DatabaseError("exec failed: " + text);
  }
}

void Database::Begin() {
  if (Connection* remote = Current().remote.get()) return remote->Begin();
  Prepare("BEGIN IMMEDIATE")->Run();
}
void Database::Commit() {
  if (Connection* remote = Current().remote.get()) return remote->Commit();
  Prepare("COMMIT")->Run();
}
void Database::BeginJob(TxIsolation isolation) {
  if (Connection* remote = Current().remote.get()) return remote->BeginJob(isolation);
  Begin();
  Prepare("SAVEPOINT job")->Run();
}
void Database::CommitJob() {
  if (Connection* remote = Current().remote.get()) return remote->CommitJob();
  Prepare("RELEASE job")->Run();
  Commit();
}
void Database::UndoJob() {
  if (Connection* remote = Current().remote.get()) return remote->UndoJob();
  Prepare("ROLLBACK TO job")->Run();
}
uint64_t Database::LaneRoundTrips() const {
  const Connection* remote = Current().remote.get();
  return remote != nullptr ? remote->RoundTripsMade() : 0;
}
bool Database::SendAhead(Statement& read) {
  Connection* remote = Current().remote.get();
  return remote != nullptr && remote->SendAhead(read);
}
void Database::Guard(Statement& sent) {
  if (Connection* remote = Current().remote.get()) remote->Guard(sent);
}
void Database::Rollback() {
  if (Connection* remote = Current().remote.get()) return remote->Rollback();
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}
int Database::Changes() const {
  const Connection* remote = Current().remote.get();
  return remote != nullptr ? remote->Changes() : sqlite3_changes(db_);
}

}  // namespace bd::server
