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
  RoundTrip();
  Count();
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

namespace {
const char* BeginText(TxIsolation isolation) {
  return isolation == TxIsolation::kReadCommitted ? "BEGIN ISOLATION LEVEL READ COMMITTED"
                                                  : "BEGIN ISOLATION LEVEL SERIALIZABLE";
}
}  // namespace

void PgConnection::BeginJob(TxIsolation isolation) {
  jobIsolation_ = isolation;
  std::vector<Outgoing> items(1);
  items[0].text = BeginText(isolation);
  if (isolation == TxIsolation::kSerializable) items.emplace_back().text = "SAVEPOINT job";
  const bool first = queue_.empty();
  Queue(items);
  beginQueued_ = first;
}

void PgConnection::CommitJob() {
  std::vector<Outgoing> items;
  if (jobIsolation_ == TxIsolation::kSerializable) items.emplace_back().text = "RELEASE job";
  Outgoing& commit = items.emplace_back();
  commit.text = "COMMIT";
  commit.tag = "COMMIT";
  Queue(items);
  RoundTrip();
}

void PgConnection::UndoJob() {
  std::vector<Outgoing> items;
  if (jobIsolation_ == TxIsolation::kSerializable) {
    items.emplace_back().text = "ROLLBACK TO job";
  } else {
    items.emplace_back().text = "ROLLBACK";
    items.emplace_back().text = BeginText(jobIsolation_);
  }
  Queue(items);
}

bool PgConnection::SendAhead(Statement& read) {
  auto* statement = dynamic_cast<PgStatement*>(&read);
  if (statement == nullptr || !beginQueued_) return false;
  // Its own sync point: it runs in a transaction of its own, before the job's begins.
  std::vector<Outgoing> ahead;
  statement->Enqueue(ahead, true, nullptr);
  ahead.emplace_back().kind = Outgoing::Kind::kSync;
  queue_.insert(queue_.begin(), std::make_move_iterator(ahead.begin()), std::make_move_iterator(ahead.end()));
  beginQueued_ = false;
  return true;
}

void PgConnection::Guard(Statement& sent) {
  auto* statement = dynamic_cast<PgStatement*>(&sent);
  guard_ = statement != nullptr && statement->Waiting() ? statement : nullptr;
}

void PgConnection::Queue(std::vector<Outgoing>& items) {
  for (Outgoing& item : items) queue_.push_back(std::move(item));
  items.clear();
  beginQueued_ = false;
}

void PgConnection::Forget(const PgStatement* statement, bool gone) {
  if (guard_ == statement) guard_ = nullptr;
  for (Outgoing& item : queue_) {
    if (item.statement != statement) continue;
    // A reset statement is still prepared once its prepare goes; only its rows are unwanted.
    if (gone || item.kind == Outgoing::Kind::kQuery) item.statement = nullptr;
  }
}

void PgConnection::Drop(std::vector<Outgoing>& items) {
  for (Outgoing& item : items) {
    if (item.statement == nullptr) continue;
    if (item.kind == Outgoing::Kind::kPrepare) item.statement->NotPrepared();
    if (item.kind == Outgoing::Kind::kQuery) item.statement->Unanswered();
  }
  items.clear();
}

bool PgConnection::Send(const Outgoing& item) {
  switch (item.kind) {
    case Outgoing::Kind::kCommand:
      return PQsendQueryParams(conn_, item.text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    case Outgoing::Kind::kPrepare:
      return PQsendPrepare(conn_, item.text.c_str(), item.statement != nullptr ? item.statement->Sql() : "",
                           static_cast<int>(item.types.size()), item.types.data()) == 1;
    case Outgoing::Kind::kQuery: {
      std::vector<const char*> texts;
      texts.reserve(item.values.size());
      for (const auto& v : item.values) texts.push_back(v ? v->c_str() : nullptr);
      return PQsendQueryPrepared(conn_, item.text.c_str(), static_cast<int>(texts.size()), texts.data(), nullptr,
                                 nullptr, 0) == 1;
    }
    case Outgoing::Kind::kSync:
      return PQpipelineSync(conn_) == 1;
  }
  return false;
}

void PgConnection::RoundTrip() {
  if (queue_.empty()) return;
  std::vector<Outgoing> items;
  items.swap(queue_);
  beginQueued_ = false;
  if (items.back().kind != Outgoing::Kind::kSync) items.emplace_back().kind = Outgoing::Kind::kSync;
  Count();
  if (PQenterPipelineMode(conn_) != 1) {
    Drop(items);
    Fail(nullptr, "pipeline");
  }
  for (const Outgoing& item : items) {
    if (!Send(item)) {
      Drop(items);
      PQexitPipelineMode(conn_);
      Fail(nullptr, "send");
    }
  }
  // Every answer is read, even after a failure, so that the connection is left ready. The first
  // failure is the one thrown; what follows it up to its sync point is only "aborted".
  PGresult* failed = nullptr;
  const char* taken = nullptr;
  std::string refused;
  bool lost = false;
  size_t read = 0;
  for (; read < items.size() && !lost; ++read) {
    Outgoing& item = items[read];
    PGresult* result = PQgetResult(conn_);
    if (result == nullptr) {
      lost = true;
      break;
    }
    const ExecStatusType status = PQresultStatus(result);
    if (item.kind == Outgoing::Kind::kSync) {
      if (status == PGRES_PIPELINE_SYNC) {
        PQclear(result);
        continue;
      }
      // Anything else where a sync point's answer belongs: the connection broke.
      if (status == PGRES_FATAL_ERROR && failed == nullptr) {
        failed = result;
      } else {
        PQclear(result);
      }
      lost = true;
      continue;
    }
    // A query's answers end in a null; a broken connection may give nothing more at all.
    for (int extra = 0; extra < 4 && PQstatus(conn_) != CONNECTION_BAD; ++extra) {
      PGresult* more = PQgetResult(conn_);
      if (more == nullptr) break;
      PQclear(more);
    }
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
      if (item.kind == Outgoing::Kind::kPrepare && item.statement != nullptr) item.statement->NotPrepared();
      if (item.kind == Outgoing::Kind::kQuery && item.statement != nullptr) item.statement->Unanswered();
      if (status != PGRES_PIPELINE_ABORTED && failed == nullptr) {
        failed = result;
        taken = item.taken;
      } else {
        PQclear(result);
      }
      continue;
    }
    if (item.tag != nullptr && std::strcmp(PQcmdStatus(result), item.tag) != 0 && refused.empty()) {
      refused = "the transaction was rolled back";
    }
    if (item.kind == Outgoing::Kind::kQuery) {
      const char* changed = PQcmdTuples(result);
      changes_ = changed != nullptr && *changed != '\0' ? std::atoi(changed) : 0;
      if (item.statement != nullptr) {
        item.statement->Receive(result);
        continue;
      }
    }
    PQclear(result);
  }
  if (read < items.size()) {
    std::vector<Outgoing> rest(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(read)),
                               std::make_move_iterator(items.end()));
    Drop(rest);
  }
  // Leaving the pipeline fails only if something is still unread: the connection is not usable.
  if (!lost && PQexitPipelineMode(conn_) != 1) lost = true;
  // A guard whose answer came (or was dropped) is done with; a failure goes before it.
  const bool guardFound = guard_ != nullptr && !guard_->Waiting() && guard_->HasRows();
  if (guard_ != nullptr && !guard_->Waiting()) guard_ = nullptr;
  if (lost) {
    // Whatever the server ran of it, no commit in it was confirmed: the caller says maintenance
    // and the client's retry finds the stored reply if the commit did go through.
    if (failed != nullptr) PQclear(failed);
    throw DatabaseError("the connection to the database server was lost: " + Trimmed(PQerrorMessage(conn_)),
                        DatabaseError::Kind::kConnectionLost);
  }
  if (failed != nullptr) {
    const char* state = PQresultErrorField(failed, PG_DIAG_SQLSTATE);
    if (taken != nullptr && state != nullptr && std::strcmp(state, "23505") == 0) {
      PQclear(failed);
      throw DatabaseError(taken, DatabaseError::Kind::kConflict);
    }
    Fail(failed, "step");
  }
  if (!refused.empty()) throw DatabaseError(refused);
  if (guardFound) throw GuardFound();
}

void PgConnection::Rollback() {
  std::vector<Outgoing> items;
  items.swap(queue_);
  Drop(items);
  beginQueued_ = false;
  guard_ = nullptr;
  if (conn_ == nullptr || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
  if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF && PQexitPipelineMode(conn_) != 1) return;
  Count();
  PGresult* result = PQexec(conn_, "ROLLBACK");
  if (result != nullptr) PQclear(result);
}

bool PgConnection::Healthy() const { return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

bool PgConnection::Reconnect() {
  std::vector<Outgoing> items;
  items.swap(queue_);
  Drop(items);
  beginQueued_ = false;
  guard_ = nullptr;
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
