#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "db/Connection.h"

struct pg_conn;
struct pg_result;

namespace bd::server {

// A PostgreSQL connection through libpq. Statements are prepared on the server the first time
// they run (named per connection) and run with their values bound as parameters, in text form.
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
  void Rollback() override;
  int Changes() const override { return changes_; }
  bool Healthy() const override;
  bool Reconnect() override;
  void MakeReadOnly() override;
  int64_t StoredBytes() override;

  // For PgStatement: the raw connection, a fresh statement name, and the rows of the last write.
  pg_conn* Raw() const { return conn_; }
  std::string NextStatementName() { return "s" + std::to_string(++statements_); }
  uint64_t Session() const { return session_; }
  void SetChanges(int changes) { changes_ = changes; }
  // Throws the DatabaseError that `result` (which may be null) stands for, and frees it.
  [[noreturn]] void Fail(pg_result* result, const std::string& doing) const;

 private:
  explicit PgConnection(pg_conn* conn) : conn_(conn) {}
  // Runs SQL without parameters; throws on anything but success. Returns the command tag.
  std::string Command(const char* sql);

  pg_conn* conn_ = nullptr;
  int changes_ = 0;
  uint64_t statements_ = 0;
  // Counts connections made; statements prepared on an older one are prepared again.
  uint64_t session_ = 1;
  bool readOnly_ = false;
};

// The opener to give Database::SetServerOpener.
ConnectionOpener PgOpener();

}  // namespace bd::server
