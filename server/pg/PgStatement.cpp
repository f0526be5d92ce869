/*
 * Runs translated SQL through the connection's queue. Bind fills numbered slots, Send or
 * InsertUnique queues a copy of them, and a round trip brings rows back through Receive. Step then
 * walks the held result while Int, Text and IsNull read the current row. A result is kept until
 * Reset, which has to come before a read is run again with new values.
 */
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

// PostgreSQL's type id for bigint, declared for integer parameters so that the server does not
// infer a narrower type.
constexpr Oid kInt8 = 20;

// The highest `$N` in translated SQL: the number of parameters the statement takes.
int ParameterCount(const std::string& sql) {
  int count = 0;
  for (size_t i = 0; i + 1 < sql.size(); ++i) {
    if (sql[i] != '$' || !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) continue;
    // Repeats do not add up: `$1`, `$2` and `$2` again give 2. atoi stops at the first non-digit,
    // so `$12)` counts as 12.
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
  // Enqueue gives the connection raw pointers to this object; they must be dropped before it is
  // gone.
  connection_.Forget(this, true);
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
  // The type stays as the last Bind left it, or 0 when there was none.
  v.text.reset();
  return *this;
}

void PgStatement::Enqueue(std::vector<PgConnection::Outgoing>& into, bool rows, const char* taken) {
  using Outgoing = PgConnection::Outgoing;
  // A name is good for one session only, so a new session gets a new prepare, queued ahead of the
  // run that uses it. Parameter types are taken from the bindings at that moment.
  if (preparedSession_ != connection_.Session()) {
    Outgoing& prepare = into.emplace_back();
    prepare.kind = Outgoing::Kind::kPrepare;
    name_ = connection_.NextStatementName();
    prepare.text = name_;
    for (const Value& v : values_) prepare.types.push_back(v.type);
    prepare.statement = this;
    // Taken as prepared from here on; the connection says so if the prepare did not take.
    preparedSession_ = connection_.Session();
  }
  Outgoing& run = into.emplace_back();
  run.kind = Outgoing::Kind::kQuery;
  run.text = name_;
  run.values.reserve(values_.size());
  for (const Value& v : values_) run.values.push_back(v.text);
  run.taken = taken;
  // Only a run that wants rows marks the statement as waiting; a write can be bound and queued
  // again at once.
  if (rows) {
    run.statement = this;
    waiting_ = true;
  }
}

void PgStatement::Receive(PGresult* result) {
  if (result_ != nullptr) PQclear(result_);
  result_ = result;
  waiting_ = false;
  rows_ = PQntuples(result_);
  row_ = -1;
}

void PgStatement::Send() {
  // Sending twice would run the query twice; Step relies on this after an early Send.
  if (result_ != nullptr || waiting_) return;
  std::vector<PgConnection::Outgoing> items;
  Enqueue(items, true, nullptr);
  connection_.Queue(items);
}

void PgStatement::InsertUnique(const char* taken) {
  std::vector<PgConnection::Outgoing> items;
  Enqueue(items, false, taken);
  connection_.Queue(items);
}

bool PgStatement::Step() {
  if (result_ == nullptr) {
    Send();
    connection_.RoundTrip();
    if (result_ == nullptr) throw DatabaseError("no answer came for: " + sql_);
  }
  // With two rows, row_ goes 0, 1, then 2, where it stays: further calls return false without
  // running the query again, and the readers give 0, empty or null.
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
  // An answer still on its way belongs to the old values and must not land in the next run.
  if (waiting_) connection_.Forget(this, false);
  waiting_ = false;
  if (result_ != nullptr) PQclear(result_);
  result_ = nullptr;
  row_ = -1;
  rows_ = 0;
  for (Value& v : values_) v.text.reset();
}

}  // namespace bd::server
