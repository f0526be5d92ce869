#pragma once
#include <optional>
#include <string>
#include <vector>

#include "db/Statement.h"
#include "pg/PgConnection.h"

struct pg_result;

namespace bd::server {

// A statement on a PostgreSQL connection; the whole result is fetched with the round trip that
// carries it (on the first Step, or earlier after Send).
class PgStatement : public Statement {
 public:
  PgStatement(PgConnection& connection, const char* sql);
  ~PgStatement() override;

  using Statement::Bind;
  Statement& Bind(int index, int64_t value) override;
  Statement& Bind(int index, std::string_view value) override;
  Statement& BindNull(int index) override;
  bool Step() override;
  void InsertUnique(const char* taken) override;
  void Write() override { InsertUnique(nullptr); }
  void Send() override;
  int64_t Int(int column) const override;
  std::string Text(int column) const override;
  bool IsNull(int column) const override;
  void Reset() override;

  // For PgConnection: appends this statement's run with its values as bound (its prepare first
  // if this connection has not got it); `rows`: its answer comes back here.
  void Enqueue(std::vector<PgConnection::Outgoing>& into, bool rows, const char* taken);
  const char* Sql() const { return sql_.c_str(); }
  // Its answer (owned from now on); its prepare did not take; its run was dropped unanswered.
  void Receive(pg_result* result);
  void NotPrepared() { preparedSession_ = 0; }
  void Unanswered() { waiting_ = false; }
  // Sent and its answer not in yet; its answer came with at least one row.
  bool Waiting() const { return waiting_; }
  bool HasRows() const { return result_ != nullptr && rows_ > 0; }

 private:
  struct Value {
    std::optional<std::string> text;
    unsigned int type = 0;  // 0: the server infers it
  };
  Value& Slot(int index);

  PgConnection& connection_;
  std::string sql_;
  std::string name_;
  uint64_t preparedSession_ = 0;
  std::vector<Value> values_;
  pg_result* result_ = nullptr;
  // Sent (or queued) and its answer not in yet.
  bool waiting_ = false;
  int row_ = -1;
  int rows_ = 0;
};

}  // namespace bd::server
