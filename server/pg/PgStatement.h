#pragma once
#include <optional>
#include <string>
#include <vector>

#include "db/Statement.h"

struct pg_result;

namespace bd::server {

class PgConnection;

// A statement on a PostgreSQL connection; the whole result is fetched on the first Step.
class PgStatement : public Statement {
 public:
  PgStatement(PgConnection& connection, const char* sql);
  ~PgStatement() override;

  using Statement::Bind;
  Statement& Bind(int index, int64_t value) override;
  Statement& Bind(int index, std::string_view value) override;
  Statement& BindNull(int index) override;
  bool Step() override;
  int64_t Int(int column) const override;
  std::string Text(int column) const override;
  bool IsNull(int column) const override;
  void Reset() override;

 private:
  struct Value {
    std::optional<std::string> text;
    unsigned int type = 0;  // 0: the server infers it
  };
  Value& Slot(int index);
  void Execute();

  PgConnection& connection_;
  std::string sql_;
  std::string name_;
  uint64_t preparedSession_ = 0;
  std::vector<Value> values_;
  pg_result* result_ = nullptr;
  int row_ = -1;
  int rows_ = 0;
};

}  // namespace bd::server
