/*
 * Keeps typed values in one SQLite table, with two maps in front of it while writes are held. A
 * read looks in held_, then known_, then the table. A write goes straight to Store, or waits in
 * held_ until CommitHeld passes it to Store and notes it in known_. Every keyed access runs a
 * statement cached by Prepared and wrapped in Stmt, which readies it for the next use.
 */
#include "engine/platform/PreferenceStore.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
PreferenceStore* g_current = nullptr;

// A cached statement, reset for its next use when the scope ends.
struct Stmt {
  sqlite3_stmt* s;
  explicit Stmt(sqlite3_stmt* st) : s(st) {}
  // A SELECT that is not reset keeps its read transaction open, which would get in the way of
  // later commits and of VACUUM.
  ~Stmt() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};
}  // namespace

PreferenceStore::PreferenceStore(const std::string& path) : path_(path) { Open(); }

PreferenceStore::PreferenceStore(const std::string& path, std::string table) : table_(std::move(table)), path_(path) {
  Open();
}

void PreferenceStore::Open() {
  if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails, and the message is read from it; it is
    // null only when memory ran out. Either way it has to be closed.
    std::string err = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open preference store " + path_ + ": " + err);
  }
  // A statement waits up to 2000 ms for another connection's lock before it fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // WAL keeps each committed write on disk without a full sync per write; a killed process loses nothing.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  // SQLite cannot bind a table name as a parameter, so table_ is pasted into the text and must be
  // a valid identifier.
  std::string sql = "CREATE TABLE IF NOT EXISTS " + table_ +
                    " (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval BLOB)";
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error("preference store schema: " + msg);
  }
}

sqlite3_stmt* PreferenceStore::Prepared(const std::string& sql) const {
  // The SQL text is the cache key, so values belong in bound parameters; text with a value in it
  // would add a statement for each value. Cached statements live until the destructor finalizes
  // them.
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("preference store: ") + sqlite3_errmsg(db_));
  statements_.emplace(sql, st);
  return st;
}

PreferenceStore::~PreferenceStore() {
  if (g_current == this) g_current = nullptr;
  // Preparing a statement can throw, and an exception leaving a destructor would end the process.
  try {
    CommitHeld();
  } catch (const std::exception& e) {
    Log::Write(LogLevel::Error, std::string("preference writes lost at close: ") + e.what());
  }
  // sqlite3_close refuses to close a connection that still has unfinalized statements.
  for (auto& [sql, st] : statements_) sqlite3_finalize(st);
  sqlite3_close(db_);
}

void PreferenceStore::SetCurrent(PreferenceStore* s) { g_current = s; }
PreferenceStore* PreferenceStore::Current() { return g_current; }

std::optional<PreferenceStore::Row> PreferenceStore::Read(const std::string& key) const {
  // A held value is newer than the table, so it has to be found first.
  if (auto it = held_.find(key); it != held_.end()) return it->second;
  if (hold_)
    if (auto it = known_.find(key); it != known_.end()) return it->second;
  Stmt st(Prepared("SELECT kind, ival, fval, sval FROM " + table_ + " WHERE key = ?1"));
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) {
    // An entry without a value records that the key is absent, which spares the next lookup a
    // query.
    if (hold_) known_[key] = std::nullopt;
    return std::nullopt;
  }
  Row r;
  r.kind = static_cast<Kind>(sqlite3_column_int(st.s, 0));
  r.i = sqlite3_column_int64(st.s, 1);
  r.f = sqlite3_column_double(st.s, 2);
  const void* blob = sqlite3_column_blob(st.s, 3);
  int n = sqlite3_column_bytes(st.s, 3);
  // SQLite returns null for a blob of length zero, so an empty text simply leaves r.s empty.
  if (blob && n > 0) r.s.assign(static_cast<const char*>(blob), static_cast<size_t>(n));
  if (hold_) known_[key] = r;
  return r;
}

void PreferenceStore::Write(const std::string& key, const Row& r) {
  if (!hold_) return Store(key, r);
  // A value the file already has needs no commit.
  auto known = known_.find(key);
  // The held_ check matters when a value changes back within a frame: with 5 known and 7 held,
  // setting 5 must replace the 7, or the 7 would be committed. Rows compare by kind too, so an int
  // 1 does not match a float 1.
  if (!held_.count(key) && known != known_.end() && known->second == r) return;
  held_[key] = r;
}

void PreferenceStore::HoldWrites(bool hold) {
  hold_ = hold;
  if (!hold) {
    CommitHeld();
    // Direct writes do not update known_, so entries kept from now on could be out of date when
    // holding starts again.
    known_.clear();
  }
}

void PreferenceStore::CommitHeld() {
  if (held_.empty()) return;
  std::map<std::string, Row> rows = std::move(held_);
  // A moved-from map is only guaranteed to be valid, not empty.
  held_.clear();
  // A single row needs no explicit transaction, since SQLite commits a lone statement by itself.
  const bool batch = rows.size() > 1;
  if (batch) sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  try {
    for (const auto& [key, row] : rows) {
      Store(key, row);
      if (hold_) known_[key] = row;
    }
  } catch (...) {
    if (batch) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (batch && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Write(LogLevel::Error, std::string("preference commit failed: ") + sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void PreferenceStore::Store(const std::string& key, const Row& r) {
  // The upsert replaces the kind and all three value columns, so nothing of another type is left
  // behind: text "x" over int 5 leaves ival 0 and fval 0.
  Stmt st(Prepared("INSERT INTO " + table_ +
                    " (key, kind, ival, fval, sval) VALUES (?1, ?2, ?3, ?4, ?5) "
                    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
                    "fval = excluded.fval, sval = excluded.sval"));
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st.s, 2, static_cast<int>(r.kind));
  sqlite3_bind_int64(st.s, 3, r.i);
  sqlite3_bind_double(st.s, 4, r.f);
  sqlite3_bind_blob(st.s, 5, r.s.data(), static_cast<int>(r.s.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE)
    Log::Write(LogLevel::Error, std::string("preference write failed: ") + sqlite3_errmsg(db_));
}

void PreferenceStore::SetInt(const std::string& k, int32_t v) { Write(k, {Kind::Int, v, 0, {}}); }
// A finite float fits a double exactly, so GetFloat narrows it back to the same value.
void PreferenceStore::SetFloat(const std::string& k, float v) { Write(k, {Kind::Float, 0, v, {}}); }
void PreferenceStore::SetString(const std::string& k, const std::string& v) { Write(k, {Kind::String, 0, 0, v}); }

// A key of another type reads as its default, like the device stores do.
int32_t PreferenceStore::GetInt(const std::string& k, int32_t d) const {
  auto r = Read(k);
  return r && r->kind == Kind::Int ? static_cast<int32_t>(r->i) : d;
}
float PreferenceStore::GetFloat(const std::string& k, float d) const {
  auto r = Read(k);
  return r && r->kind == Kind::Float ? static_cast<float>(r->f) : d;
}
std::string PreferenceStore::GetString(const std::string& k, const std::string& d) const {
  auto r = Read(k);
  return r && r->kind == Kind::String ? r->s : d;
}
// True for a key of any type, even where a getter of another type returns its default.
bool PreferenceStore::HasKey(const std::string& k) const { return Read(k).has_value(); }

void PreferenceStore::DeleteKey(const std::string& k) {
  // A value left in held_ would bring the key back at the next CommitHeld. The deletion itself is
  // not held but goes to the table at once.
  held_.erase(k);
  if (hold_) known_[k] = std::nullopt;
  Stmt st(Prepared("DELETE FROM " + table_ + " WHERE key = ?1"));
  sqlite3_bind_text(st.s, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
  sqlite3_step(st.s);
}

void PreferenceStore::DeleteKeySecurely(const std::string& k) {
  // secure_delete zeroes the cell of this row; older copies of it may still lie in free space of
  // other pages or in log frames, so the file is rebuilt and the log truncated as well.
  CommitHeld();  // the scrub rebuilds the file, which no open transaction may hold
  // Has to be on before the row is deleted, as it acts on content while that is being removed.
  sqlite3_exec(db_, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
  DeleteKey(k);
  // The order counts: in WAL mode VACUUM writes the rebuilt pages to the log, and the checkpoint
  // then moves them into the main file and cuts the log to zero length.
  for (const char* sql : {"VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)"}) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      Log::Write(LogLevel::Error, std::string("preference scrub failed (") + sql + "): " + (err ? err : "?"));
      sqlite3_free(err);
    }
  }
  sqlite3_exec(db_, "PRAGMA secure_delete = OFF", nullptr, nullptr, nullptr);
}

void PreferenceStore::DeleteAll() {
  // Both maps go too, or held values would be written back later and known ones still be read.
  held_.clear();
  known_.clear();
  sqlite3_exec(db_, ("DELETE FROM " + table_).c_str(), nullptr, nullptr, nullptr);
}

int PreferenceStore::KeyCount() const {
  Stmt st(Prepared("SELECT COUNT(*) FROM " + table_));
  return sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int(st.s, 0) : 0;
}

PreferenceStore& PlayerPrefs::Store() {
  // SetCurrent has to come before any PlayerPrefs call, and destroying the current store brings
  // this state back.
  if (!g_current) throw std::logic_error("no preference store opened");
  return *g_current;
}

}  // namespace bd::engine
