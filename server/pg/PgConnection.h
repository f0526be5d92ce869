#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/Connection.h"

struct pg_conn;
struct pg_result;

namespace bd::server {

class PgStatement;

// A PostgreSQL connection through libpq. Statements are prepared on the server the first time
// they run (named per connection) and run with their values bound as parameters, in text form.
// What need not wait for an answer (a job's begin, its savepoint, an insert checked only by its
// unique key, a read sent ahead) is queued and travels in one pipeline with the next statement
// whose rows are wanted, or with the commit: a job costs a round trip per answer it needs.
class PgConnection : public Connection {
 public:
  // Opens `target` (a "postgresql://" URL or libpq's "key=value" text). Waits at most a few
  // seconds for the server unless the target says otherwise; nullptr and `error` on failure.
  static std::unique_ptr<Connection> Open(const std::string& target, std::string* error);
  ~PgConnection() override;

  std::unique_ptr<Statement> Prepare(const char* sql) override;
  void Exec(const char* sql) override;
  void Begin() override;
  void Commit() override;
  void BeginJob(TxIsolation isolation) override;
  void CommitJob() override;
  void UndoJob() override;
  bool SendAhead(Statement& read) override;
  void Guard(Statement& sent) override;
  void CountRoundTripsIn(std::shared_ptr<std::atomic<uint64_t>> count) override { roundTrips_ = std::move(count); }
  uint64_t RoundTripsMade() const override { return made_; }
  void Rollback() override;
  int Changes() const override { return changes_; }
  bool Healthy() const override;
  bool Reconnect() override;
  void MakeReadOnly() override;
  int64_t StoredBytes() override;

  // One piece of work for the server, waiting for the next round trip.
  struct Outgoing {
    enum class Kind { kCommand, kPrepare, kQuery, kSync };
    Kind kind = Kind::kCommand;
    // A command's or a prepare's SQL; a query's statement name.
    std::string text;
    std::vector<unsigned int> types;                 // a prepare's
    std::vector<std::optional<std::string>> values;  // a query's
    // A prepare's statement, told when it did not take; a query's, given its rows (null: only
    // its success counts).
    PgStatement* statement = nullptr;
    // An insert whose unique violation is a conflict, said so with this text.
    const char* taken = nullptr;
    // A command whose tag must be this ("COMMIT": anything else means it rolled back).
    const char* tag = nullptr;
  };
  // For PgStatement: queue work after what is queued; send everything queued and read every
  // answer (throws the first failure, after all answers are read); forget a statement that is
  // reset or goes away.
  void Queue(std::vector<Outgoing>& items);
  void RoundTrip();
  void Forget(const PgStatement* statement, bool gone);

  std::string NextStatementName() { return "s" + std::to_string(++statements_); }
  uint64_t Session() const { return session_; }

 private:
  explicit PgConnection(pg_conn* conn) : conn_(conn) {}
  // Throws the DatabaseError that `result` (which may be null) stands for, and frees it.
  [[noreturn]] void Fail(pg_result* result, const std::string& doing) const;
  // Runs SQL without parameters (after anything queued); throws on anything but success.
  // Returns the command tag.
  std::string Command(const char* sql);
  bool Send(const Outgoing& item);
  // Drops queued work: statements it was for run again when next stepped.
  void Drop(std::vector<Outgoing>& items);
  void Count() {
    ++made_;
    if (roundTrips_) roundTrips_->fetch_add(1, std::memory_order_relaxed);
  }

  pg_conn* conn_ = nullptr;
  int changes_ = 0;
  uint64_t statements_ = 0;
  // Counts connections made; statements prepared on an older one are prepared again.
  uint64_t session_ = 1;
  bool readOnly_ = false;
  std::vector<Outgoing> queue_;
  // The queue starts with a job's begin that has not gone to the server yet.
  bool beginQueued_ = false;
  // The job's transaction as BeginJob began it: read committed jobs have no savepoint.
  TxIsolation jobIsolation_ = TxIsolation::kSerializable;
  std::shared_ptr<std::atomic<uint64_t>> roundTrips_;
  // The job's guard read while its answer is still to come (see Guard).
  PgStatement* guard_ = nullptr;
  uint64_t made_ = 0;
};

// The opener to give Database::SetServerOpener.
ConnectionOpener PgOpener();

}  // namespace bd::server
