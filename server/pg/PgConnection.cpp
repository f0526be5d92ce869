#include "pg/PgConnection.h"

#include <libpq-fe.h>

#include <cstring>

#include "db/DatabaseError.h"
#include "pg/PgStatement.h"

namespace bd::server {
namespace {

// Waits the target may override: a server that is away is found out in seconds, not minutes.
// A lock another session keeps (an operator's open transaction) is waited for 10 s at most.
const char* const kDefaultKeys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                                    "keepalives_count", "tcp_user_timeout", "application_name", "options"};
const char* const kDefaultValues[] = {"3", "1", "5", "2", "3", "15000", "bladeduel-server", "-c lock_timeout=10s"};
constexpr int kDefaults = sizeof kDefaultKeys / sizeof kDefaultKeys[0];

DatabaseError::Kind KindOf(const char* state) {
  if (state == nullptr) return DatabaseError::Kind::kFailure;
  if (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0) return DatabaseError::Kind::kConflict;
  // Waited the whole lock_timeout: not run again (that would wait as long again), answered busy.
  if (std::strcmp(state, "55P03") == 0) return DatabaseError::Kind::kBusy;
  // Class 08 (connection exceptions) and 57P01..57P03 (the server shutting down or starting).
  if (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0) return DatabaseError::Kind::kConnectionLost;
  return DatabaseError::Kind::kFailure;
}

// libpq's messages end in a new line; the log adds its own.
std::string Trimmed(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::unique_ptr<Connection> PgConnection::Open(const std::string& target, std::string* error) {
  // The target comes last, expanded, so that whatever it names wins over the defaults.
  const char* keys[kDefaults + 2];
  const char* values[kDefaults + 2];
  for (int i = 0; i < kDefaults; ++i) {
    keys[i] = kDefaultKeys[i];
    values[i] = kDefaultValues[i];
  }
  keys[kDefaults] = "dbname";
  values[kDefaults] = target.c_str();
  keys[kDefaults + 1] = nullptr;
  values[kDefaults + 1] = nullptr;
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    // The message names host and user, never the password.
    if (error) *error = "cannot connect to the database server: " + Trimmed(conn ? PQerrorMessage(conn) : "out of memory");
    if (conn != nullptr) PQfinish(conn);
    return nullptr;
  }
  std::unique_ptr<PgConnection> made(new PgConnection(conn));
  try {
    // Quiet notices ("relation already exists, skipping") would otherwise go to standard error.
    made->Command("SET client_min_messages = warning");
  } catch (const DatabaseError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return made;
}

PgConnection::~PgConnection() {
  if (conn_ != nullptr) PQfinish(conn_);
}

void PgConnection::Fail(PGresult* result, const std::string& doing) const {
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  DatabaseError::Kind kind = KindOf(state);
  std::string message = Trimmed(result != nullptr ? PQresultErrorMessage(result) : nullptr);
  if (message.empty()) message = Trimmed(PQerrorMessage(conn_));
  if (PQstatus(conn_) == CONNECTION_BAD) kind = DatabaseError::Kind::kConnectionLost;
  if (result != nullptr) PQclear(result);
  throw DatabaseError(doing + " failed: " + message, kind);
}

std::string PgConnection::Command(const char* sql) {
  PGresult* result = PQexec(conn_, sql);
  const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result, "exec");
  std::string tag = PQcmdStatus(result);
  PQclear(result);
  return tag;
}

std::unique_ptr<Statement> PgConnection::Prepare(const char* sql) { return std::make_unique<PgStatement>(*this, sql); }

void PgConnection::Exec(const char* sql) { Command(sql); }

void PgConnection::Begin() { Command("BEGIN ISOLATION LEVEL SERIALIZABLE"); }

void PgConnection::Commit() {
  // A transaction an error broke ends in ROLLBACK even when asked to commit: that is no success.
  if (Command("COMMIT") != "COMMIT") throw DatabaseError("the transaction was rolled back");
}

void PgConnection::BeginJob(TxIsolation isolation) {
  Command(isolation == TxIsolation::kReadCommitted ? "BEGIN ISOLATION LEVEL READ COMMITTED; SAVEPOINT job"
                                                   : "BEGIN ISOLATION LEVEL SERIALIZABLE; SAVEPOINT job");
}

void PgConnection::CommitJob() {
  if (Command("RELEASE job; COMMIT") != "COMMIT") throw DatabaseError("the transaction was rolled back");
}

void PgConnection::Rollback() {
  if (conn_ == nullptr || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
  PGresult* result = PQexec(conn_, "ROLLBACK");
  if (result != nullptr) PQclear(result);
}

bool PgConnection::Healthy() const { return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

bool PgConnection::Reconnect() {
  PQreset(conn_);
  ++session_;
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  try {
    Command("SET client_min_messages = warning");
    if (readOnly_) Command("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
  } catch (const DatabaseError&) {
    return false;
  }
  return true;
}

void PgConnection::MakeReadOnly() {
  Command("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
  readOnly_ = true;
}

int64_t PgConnection::StoredBytes() {
  PgStatement q(*this, "SELECT pg_database_size(current_database())");
  return q.Step() ? q.Int(0) : 0;
}

ConnectionOpener PgOpener() { return &PgConnection::Open; }

}  // namespace bd::server
