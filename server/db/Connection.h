#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "db/Statement.h"

namespace bd::server {

// Thrown by the round trip that brings the answer of a guard read (Connection::Guard) when that
// answer has a row: the job stops at the statement it was waiting on, and its caller reads the
// guard's row instead. Not a DatabaseError: nothing failed.
struct GuardFound : std::exception {
  const char* what() const noexcept override { return "the guard read found a row"; }
};

// How a request job's transaction is isolated on a database server. Serializable unless the
// operation's statements were shown safe with row locks and conditional updates: read
// committed then, so that its writes are no longer part of every other job's serializable order.
enum class TxIsolation { kSerializable, kReadCommitted };

// One connection to a database server shared by several server instances (PostgreSQL). The
// embedded SQLite file is Database's own; this is what Database drives for the other kind.
class Connection {
 public:
  virtual ~Connection() = default;
  // Takes SQL written for SQLite (`?1` placeholders, MAX/MIN of two values) and runs it in this
  // back end's dialect. Throws DatabaseError.
  virtual std::unique_ptr<Statement> Prepare(const char* sql) = 0;
  // Runs one or more statements without parameters.
  virtual void Exec(const char* sql) = 0;
  // A serializable transaction: every instance's transactions together act as if run one at a
  // time, as the single writer of the SQLite file does; conflicts throw Kind::kConflict.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  // Begin (at `isolation`), sent with the job's first statement, and Commit, sent with whatever
  // the job left to send: a request is a few statements, so the round trips these save count.
  // A serializable job also gets SAVEPOINT `job` (released before the commit) for UndoJob.
  virtual void BeginJob(TxIsolation isolation) = 0;
  virtual void CommitJob() = 0;
  // Undoes what the job wrote so far; it may go on writing afterwards. Sent with the job's next
  // round trip. A serializable job rolls back to its savepoint, so what it read still counts in
  // the serializable order; a read-committed one, which has no savepoint (each costs the server
  // a subtransaction, written into every row the job writes), is rolled back and begun again,
  // its locks with it: at that level nothing it read binds what comes after.
  virtual void UndoJob() = 0;
  // Sends `read` (a statement of this connection) with the next round trip but outside the
  // transaction, ahead of a BeginJob not sent yet: it reads what is committed, as a reading
  // connection would. False, and nothing sent, once the transaction has begun on the server.
  virtual bool SendAhead(Statement& read) = 0;
  // Makes `sent` (sent with Send or SendAhead, its answer not in yet) the guard of the job: the
  // round trip that brings its answer throws GuardFound, after reading every answer, if it has
  // a row. A job can send its first statements with a read that decides whether it runs at
  // all (its stored reply), instead of waiting a round trip for that read alone.
  virtual void Guard(Statement& sent) = 0;
  // Adds every round trip to the server from now on to `count` (shared by a database's lanes
  // and reading connections).
  virtual void CountRoundTripsIn(std::shared_ptr<std::atomic<uint64_t>> count) = 0;
  // This connection's own round trips so far.
  virtual uint64_t RoundTripsMade() const = 0;
  virtual void Rollback() = 0;
  // Rows the last statement changed.
  virtual int Changes() const = 0;
  // Whether the connection still works; false after the server went away.
  virtual bool Healthy() const = 0;
  // Connects again after a loss; false while the server is still away.
  virtual bool Reconnect() = 0;
  // Only reads from now on.
  virtual void MakeReadOnly() = 0;
  // Bytes the database takes on the server.
  virtual int64_t StoredBytes() = 0;
};

// Opens a Connection for a target that is not a file (see Database::IsServerTarget); set once
// by programs built with a database-server back end, before any database opens.
using ConnectionOpener = std::function<std::unique_ptr<Connection>(const std::string& target, std::string* error)>;

}  // namespace bd::server
