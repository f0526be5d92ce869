#include "pg/PgStatement.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "db/DatabaseError.h"
#include "pg/PgConnection.h"
#include "pg/PgDialect.h"

namespace bd::server {
namespace {

constexpr Oid kInt8 = 20;

// The highest `$N` in translated SQL: the number of parameters the statement takes.
int ParameterCount(const std::string& sql) {
  int count = 0;
  for (size_t i = 0; i + 1 < sql.size(); ++i) {
    if (sql[i] != '$' || !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) continue;
    count = std::max(count, std::atoi(sql.c_str() + i + 1));
  }
  return count;
}

}  // namespace

PgStatement::PgStatement(PgConnection& connection, const char* sql)
    : connection_(connection), sql_(PgDialect::Translate(sql)) {
  values_.resize(static_cast<size_t>(ParameterCount(sql_)));
}

PgStatement::~PgStatement() {
  if (result_ != nullptr) PQclear(result_);
}

PgStatement::Value& PgStatement::Slot(int index) {
  if (index < 1 || static_cast<size_t>(index) > values_.size()) {
    throw DatabaseError("no parameter " + std::to_string(index) + " in: " + sql_);
  }
  return values_[static_cast<size_t>(index - 1)];
}

Statement& PgStatement::Bind(int index, int64_t value) {
  Value& v = Slot(index);
  v.text = std::to_string(value);
  v.type = kInt8;
  return *this;
}

Statement& PgStatement::Bind(int index, std::string_view value) {
  Value& v = Slot(index);
  v.text = std::string(value);
  v.type = 0;
  return *this;
}

Statement& PgStatement::BindNull(int index) {
  Value& v = Slot(index);
  v.text.reset();
  return *this;
}

void PgStatement::Execute() {
  PGconn* conn = connection_.Raw();
  if (preparedSession_ != connection_.Session()) {
    name_ = connection_.NextStatementName();
    std::vector<Oid> types;
    for (const Value& v : values_) types.push_back(v.type);
    PGresult* prepared = PQprepare(conn, name_.c_str(), sql_.c_str(), static_cast<int>(types.size()), types.data());
    if (prepared == nullptr || PQresultStatus(prepared) != PGRES_COMMAND_OK) connection_.Fail(prepared, "prepare");
    PQclear(prepared);
    preparedSession_ = connection_.Session();
  }
  std::vector<const char*> texts;
  texts.reserve(values_.size());
  for (const Value& v : values_) texts.push_back(v.text ? v.text->c_str() : nullptr);
  result_ = PQexecPrepared(conn, name_.c_str(), static_cast<int>(texts.size()), texts.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result_ != nullptr ? PQresultStatus(result_) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    PGresult* failed = result_;
    result_ = nullptr;
    connection_.Fail(failed, "step");
  }
  rows_ = PQntuples(result_);
  const char* changed = PQcmdTuples(result_);
  connection_.SetChanges(changed != nullptr && *changed != '\0' ? std::atoi(changed) : 0);
}

bool PgStatement::Step() {
  if (result_ == nullptr) {
    Execute();
    row_ = -1;
  }
  if (row_ + 1 >= rows_) {
    row_ = rows_;
    return false;
  }
  ++row_;
  return true;
}

int64_t PgStatement::Int(int column) const {
  if (result_ == nullptr || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column)) return 0;
  const char* text = PQgetvalue(result_, row_, column);
  // Booleans (EXISTS, comparisons) read as SQLite gives them: 1 and 0.
  if (std::strcmp(text, "t") == 0) return 1;
  if (std::strcmp(text, "f") == 0) return 0;
  return std::strtoll(text, nullptr, 10);
}

std::string PgStatement::Text(int column) const {
  if (result_ == nullptr || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column)) return {};
  return std::string(PQgetvalue(result_, row_, column), static_cast<size_t>(PQgetlength(result_, row_, column)));
}

bool PgStatement::IsNull(int column) const {
  if (result_ == nullptr || row_ < 0 || row_ >= rows_) return true;
  return PQgetisnull(result_, row_, column) != 0;
}

void PgStatement::Reset() {
  if (result_ != nullptr) PQclear(result_);
  result_ = nullptr;
  row_ = -1;
  rows_ = 0;
  for (Value& v : values_) v.text.reset();
}

}  // namespace bd::server
