#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bd::server {

// One prepared statement of either back end; values are only ever bound, never spliced into SQL
// text. Placeholders are written `?1`, `?2`, ... in every dialect.
class Statement {
 public:
  virtual ~Statement() = default;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  virtual Statement& Bind(int index, int64_t value) = 0;
  Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  virtual Statement& Bind(int index, std::string_view value) = 0;
  Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  virtual Statement& BindNull(int index) = 0;

  // Next row: true while there is one. Throws on errors.
  virtual bool Step() = 0;
  // Runs to completion (for writes).
  void Run() {
    while (Step()) {
    }
  }

  // For an INSERT ... RETURNING id: runs it and gives the new row's id. Throws when no row came.
  int64_t RunReturningId();

  // An INSERT into a unique key that a copy of this job (on another instance) may have taken
  // first: that throws Kind::kConflict with `taken`, so the job is run again. On a database
  // server the insert travels with the job's next round trip (its commit, most often) and may
  // throw there, so nothing in between may read what it writes.
  virtual void InsertUnique(const char* taken) {
    (void)taken;
    Run();
  }
  // Runs a statement whose answer nobody reads (no rows, no Changes): a write, or a lock taken.
  // On a database server it travels with the job's next round trip, in its place in the order
  // (what comes after it sees it, waits behind its lock), and a failure throws there.
  virtual void Write() { Run(); }
  // Sends the statement with the connection's next round trip instead of on its own; its rows
  // are read with Step as ever. Nothing but speed changes: the SQLite file runs it on Step.
  virtual void Send() {}

  virtual int64_t Int(int column) const = 0;
  virtual std::string Text(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
  std::optional<int64_t> OptionalInt(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Int(column);
  }

  // Clears bindings and position so the statement can be reused.
  virtual void Reset() = 0;
};

}  // namespace bd::server
