#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bd::engine {

// The typed key/value store of the device: 32-bit ints, 32-bit floats and texts in one SQLite
// file. Every write is committed before the call returns, so a killed process keeps it, unless
// writes are held: then they are kept in memory (and read back from there) until CommitHeld,
// which the app's frame loop calls at the end of every frame, so a frame's writes cost one
// commit and a kill after the frame still loses nothing. A store that holds writes is taken to
// be the only writer of its table (the app's), so it also keeps what it read in memory.
// A key holds one value; writing another type replaces it.
class PreferenceStore {
 public:
  // Opens (creating) the database file; throws std::runtime_error when it cannot.
  explicit PreferenceStore(const std::string& path);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  void SetInt(const std::string& key, int32_t value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  // Deletes the key and scrubs the file: freed space is overwritten and the write-ahead log
  // emptied, so the old value cannot be read back from the files on disk. Slow; for secrets.
  void DeleteKeySecurely(const std::string& key);
  void DeleteAll();
  // Number of keys held.
  int KeyCount() const;

  // Holds later writes until CommitHeld (on: one transaction per frame); off commits them now.
  void HoldWrites(bool hold);
  bool holdsWrites() const { return hold_; }
  // Writes every held value in one transaction; nothing to do when none is held.
  void CommitHeld();

  // The store the app runs on (set at start-up); PlayerPrefs uses it.
  static void SetCurrent(PreferenceStore* store);
  static PreferenceStore* Current();

  const std::string& path() const { return path_; }

 protected:
  enum class Kind { Int = 1, Float = 2, String = 3 };
  struct Row {
    Kind kind;
    int64_t i = 0;
    double f = 0;
    std::string s;
    bool operator==(const Row&) const = default;
  };
  std::optional<Row> Read(const std::string& key) const;
  void Write(const std::string& key, const Row& row);
  sqlite3* db() const { return db_; }
  std::string table_ = "prefs";

  PreferenceStore(const std::string& path, std::string table);

 private:
  void Open();
  // Statements are prepared once per store and reused: preparing costs more than the write.
  sqlite3_stmt* Prepared(const std::string& sql) const;
  void Store(const std::string& key, const Row& row);
  std::string path_;
  sqlite3* db_ = nullptr;
  mutable std::map<std::string, sqlite3_stmt*> statements_;
  bool hold_ = false;
  std::map<std::string, Row> held_;
  mutable std::map<std::string, std::optional<Row>> known_;  // while holding: read or written
};

// Static access to the current store, as game code uses it.
class PlayerPrefs {
 public:
  static void SetInt(const std::string& k, int32_t v) { Store().SetInt(k, v); }
  static void SetFloat(const std::string& k, float v) { Store().SetFloat(k, v); }
  static void SetString(const std::string& k, const std::string& v) { Store().SetString(k, v); }
  static int32_t GetInt(const std::string& k, int32_t d = 0) { return Store().GetInt(k, d); }
  static float GetFloat(const std::string& k, float d = 0) { return Store().GetFloat(k, d); }
  static std::string GetString(const std::string& k, const std::string& d = "") { return Store().GetString(k, d); }
  static bool HasKey(const std::string& k) { return Store().HasKey(k); }
  static void DeleteKey(const std::string& k) { Store().DeleteKey(k); }
  static void DeleteKeySecurely(const std::string& k) { Store().DeleteKeySecurely(k); }
  static void DeleteAll() { Store().DeleteAll(); }

 private:
  static PreferenceStore& Store();
};

}  // namespace bd::engine
