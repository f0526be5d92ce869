#include "http/ApiRouter.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "accounts/TokenStore.h"
#include "db/DatabaseError.h"
#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "http/HttpServer.h"
#include "http/RequestParams.h"
#include "http/RequestSignature.h"
#include "util/ServerLog.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {
constexpr const char* kStoredReplySql = "SELECT body FROM replies WHERE key = ?1";
// Stored replies pruned every this many stored, at most kPruneAtMost rows each time (more than
// arrive between two prunes, so a backlog drains); expired tokens every kPruneTokensEvery.
constexpr uint64_t kPruneEvery = 64;
constexpr int64_t kPruneAtMost = 256;
constexpr uint64_t kPruneTokensEvery = 1024;
}  // namespace

ApiRouter::ApiRouter(Database& db, DbExecutor& executor, const ServerConfig& config, std::function<int64_t()> clock)
    : db_(db), executor_(executor), config_(config), clock_(std::move(clock)) {}

void ApiRouter::Add(const std::string& method, const std::string& path, Endpoint endpoint) {
  endpoints_[method + " " + path] = std::move(endpoint);
}

void ApiRouter::Mount(httplib::Server& server, const std::string& base) {
  const std::string pattern = base + "(.+)";
  server.Get(pattern, [this](const httplib::Request& req, httplib::Response& res) {
    Handle(req, res, "GET", req.matches[1].str());
  });
  server.Post(pattern, [this](const httplib::Request& req, httplib::Response& res) {
    Handle(req, res, "POST", req.matches[1].str());
  });
}

std::string ApiRouter::EnvelopeText(int code, const std::string& message, const Json* data, int64_t now) {
  // Joined as text: copying the data into an envelope object only to print it cost as much as
  // printing. The bytes are those of the object {"code", "message", "data", "time"} printed compactly.
  std::string out = "{\"code\":";
  out += std::to_string(code);
  out += ",\"message\":";
  out += Json(message).dump(-1, ' ', false, Json::error_handler_t::replace);
  if (data != nullptr) {
    out += ",\"data\":";
    out += data->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  out += ",\"time\":";
  out += std::to_string(now);
  out += '}';
  return out;
}

void ApiRouter::Handle(const httplib::Request& req, httplib::Response& res, const std::string& method,
                       const std::string& path) {
  // Every answer is HTTP 200 with a JSON envelope: the client reads any other status as a lost
  // connection, while a code tells it what went wrong.
  res.set_content(Answer(req, method, path), "application/json");
}

std::string ApiRouter::Answer(const httplib::Request& req, const std::string& method, const std::string& path) {
  int64_t now = clock_();
  try {
    auto found = endpoints_.find(method + " " + path);
    if (found == endpoints_.end()) throw ApiError(ApiCode::kUnknownOperation, "unknown operation " + method + " " + path);
    const Endpoint& endpoint = found->second;

    std::map<std::string, std::string> params =
        RequestParams::Parse(method, req.target, req.body, req.has_header(HttpServer::kRefusedEncodingHeader), Limits());
    RequestParams::Check(params, Limits());

    const std::string token = req.get_header_value("authorization");
    if (token.size() > 256) throw ApiError(ApiCode::kBadParameter, "authorization is too long");
    const std::string signature = params["signature"];
    if (!RequestSignature::Verify(params, token, config_.authKey, signature)) {
      throw ApiError(ApiCode::kBadSignature, "bad signature");
    }
    const int64_t stamp = *TextCheck::ParseInt(params["timestamp"]);
    if (stamp < now - config_.timestampWindowSeconds || stamp > now + config_.timestampWindowSeconds) {
      throw ApiError(ApiCode::kStaleTimestamp, "time stamp outside the accepted window");
    }

    RequestContext ctx(db_, std::move(params), now);
    ctx.SetToken(token);
    ctx.SetBaseUrl(BaseUrlFor(req));
    if (endpoint.prepare) {
      // The slow part runs outside the database thread, so it needs the caller first.
      if (endpoint.auth) {
        // On a reading connection: waiting for the writer's lock here would queue this
        // request behind whole batches.
        std::optional<int64_t> user;
        {
          Database::Reader reader = db_.Read();
          user = endpoint.readUser ? endpoint.readUser(*reader, ctx) : TokenStore::Lookup(*reader, token, now);
        }
        if (!user) throw ApiError(ApiCode::kInvalidToken, "login token missing, unknown or expired");
        ctx.SetUserId(*user);
      }
      endpoint.prepare(ctx);
      // A prepare step may have waited; the operation runs at the time it really runs.
      now = clock_();
      ctx.SetNow(now);
    }

    // Same operation, same signature: the client's retry of a lost reply. It gets the first reply.
    const bool keep = method == "POST" && !endpoint.secretReply;
    const std::string replayKey = keep ? ReplayKey(stamp, method, path, signature) : std::string();
    return executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
      // On a database server the look-up of a stored reply travels with the job's first round
      // trip, as its guard: the job's first statements go with it, and should it find a reply
      // the job stops there, undone (GuardFound). A serializable job sends it ahead of its
      // transaction (so it reads what is committed, as it would on a reading connection, and
      // ties this job to no other in the serializable order); a read-committed job reads it as
      // its first statement, which at that level reads what is committed as well, without a
      // transaction of its own.
      std::unique_ptr<Database::Query> stored;
      if (keep && db_.Shared()) {
        stored.reset(new Database::Query(db_.Prepare(kStoredReplySql)));
        (*stored)->Bind(1, replayKey);
        bool sent = true;
        if (endpoint.isolation == TxIsolation::kReadCommitted) {
          (*stored)->Send();
        } else {
          sent = db_.SendAhead(**stored);
        }
        if (sent) {
          db_.Guard(**stored);
        } else {
          stored.reset();
        }
      }
      if (keep && !stored) {
        if (std::optional<std::string> reply = StoredReply(replayKey)) return *reply;
      }
      try {
        std::string body;
        bool keepBody = keep;
        const bool checkToken = endpoint.auth && !endpoint.prepare;
        std::optional<int64_t> user;
        if (checkToken) user = TokenStore::Lookup(db_, token, now);
        if (checkToken && !user) {
          // Not an answer to the operation, so not kept for replays.
          body = EnvelopeText(ApiCode::kInvalidToken, "login token missing, unknown or expired", nullptr, now);
          keepBody = false;
        } else {
          if (checkToken) ctx.SetUserId(*user);
          try {
            const Json data = endpoint.execute(ctx);
            body = EnvelopeText(ApiCode::kOk, "ok", &data, now);
          } catch (const ApiError& e) {
            // The refusal is the answer: undo whatever the operation began, keep the reply.
            tx.Undo();
            body = EnvelopeText(e.Code(), e.what(), nullptr, now);
          }
        }
        // The look-up's answer, if nothing the job waited for brought it yet.
        if (stored) (*stored)->Step();
        if (keepBody) {
          // A copy of this request that got in first (only on a shared database, where the
          // look-up above read only what was committed) takes the key: the job is run again and
          // finds its reply. On a database server the insert goes with the commit.
          auto store = db_.Prepare("INSERT INTO replies(key, body, created_at) VALUES(?1, ?2, ?3)");
          store->Bind(1, replayKey).Bind(2, body).Bind(3, now).InsertUnique("a copy of this request was answered first");
          // The timer prunes too; this keeps a burst from growing the table far past its bound. A
          // few rows at a time, often: once the table is at its bound, dropping a thousand rows in
          // one job held the writer (and every request queued behind it) for milliseconds.
          const uint64_t count = ++storedReplies_;
          if (count % kPruneEvery == 0) PruneReplies(now, kPruneAtMost, count % kPruneTokensEvery == 0);
        }
        return body;
      } catch (const GuardFound&) {
        // This request was answered before: that reply, and nothing of this run.
        tx.Undo();
        if (!stored || !(*stored)->Step()) throw DatabaseError("the stored reply was not read");
        return (*stored)->Text(0);
      }
    }, path, endpoint.isolation);
  } catch (const ApiError& e) {
    return EnvelopeText(e.Code(), e.what(), nullptr, now);
  } catch (const DatabaseError& e) {
    ServerLog::Error(std::string("storage failure on ") + path + ": " + e.what());
    return EnvelopeText(StorageFailureCode(e), StorageFailureMessage(e), nullptr, now);
  } catch (const std::exception& e) {
    ServerLog::Error(std::string("failure on ") + path + ": " + e.what());
    return EnvelopeText(ApiCode::kInternalError, "internal error", nullptr, now);
  }
}

int ApiRouter::StorageFailureCode(const DatabaseError& e) {
  switch (e.GetKind()) {
    case DatabaseError::Kind::kBusy:
    case DatabaseError::Kind::kConflict:
      return ApiCode::kBusy;
    case DatabaseError::Kind::kConnectionLost:
      // The client waits and tries again on maintenance, which is what a lost database needs.
      return ApiCode::kMaintenance;
    case DatabaseError::Kind::kFailure:
      break;
  }
  return ApiCode::kInternalError;
}

const char* ApiRouter::StorageFailureMessage(const DatabaseError& e) {
  switch (StorageFailureCode(e)) {
    case ApiCode::kBusy:
      return "server busy, try again";
    case ApiCode::kMaintenance:
      return "server under maintenance";
    default:
      return "internal error";
  }
}

RequestParams::Limits ApiRouter::Limits() const {
  return RequestParams::Limits{config_.maxParams, config_.maxParamBytes, config_.maxBodyBytes};
}

std::string ApiRouter::BaseUrlFor(const httplib::Request& req) const {
  if (!config_.publicBaseUrl.empty()) return config_.publicBaseUrl;
  std::string host = req.get_header_value("Host");
  bool usable = !host.empty() && host.size() <= 255;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']';
    usable = usable && ok;
  }
  if (!usable) host = req.local_addr + ":" + std::to_string(req.local_port);
  // The pages are reached the way this request came: over TLS when it did.
  return (req.ssl ? "https://" : "http://") + host;
}

std::string ApiRouter::ReplayKey(int64_t stamp, const std::string& method, const std::string& path,
                                 const std::string& signature) {
  // Led by the request's own time stamp, so that new keys land at the end of the index (one run
  // per client time zone) instead of on a random page each: the random page was most of the cost
  // of storing a reply. Fixed width keeps text order equal to time order.
  char lead[24];
  std::snprintf(lead, sizeof lead, "%012lld ", static_cast<long long>(stamp));
  std::string key = lead;
  key += method;
  key += ' ';
  key += path;
  key += ' ';
  key += signature;
  return key;
}

std::optional<std::string> ApiRouter::StoredReply(const std::string& key) {
  // On a shared database the look-up reads what is committed, outside the job's transaction:
  // read inside it, every request would read the page every other request writes its reply to
  // (keys grow with time), and the instances' transactions would conflict on it all the time.
  // Two copies of one request running at once on two instances are caught by the insert below.
  if (db_.Shared()) {
    Database::Reader reader = db_.Read();
    auto q = reader->Prepare(kStoredReplySql);
    q->Bind(1, key);
    if (q->Step()) return q->Text(0);
    return std::nullopt;
  }
  auto q = db_.Prepare(kStoredReplySql);
  q->Bind(1, key);
  if (q->Step()) return q->Text(0);
  return std::nullopt;
}

void ApiRouter::PruneReplies(int64_t now, int64_t atMost, bool tokens) {
  // A retry can only pass the time-stamp check while its stamp is inside the window, so a
  // stored reply older than twice the window can never be asked for again. Runs inside the
  // caller's transaction, in a savepoint of its own: a failure here undoes the pruning only, not
  // the request around it (on PostgreSQL an error would otherwise doom the whole transaction).
  db_.Prepare("SAVEPOINT prune")->Run();
  try {
    // Rows are numbered in arrival order, so everything before the first young row is old, and
    // the bound keeps the newest rows.
    auto q = db_.Prepare(
        "DELETE FROM replies WHERE id < MIN(MAX(COALESCE((SELECT id FROM replies WHERE created_at >= ?1 ORDER BY id LIMIT 1), "
        "(SELECT MAX(id) + 1 FROM replies)), (SELECT MAX(id) FROM replies) - ?2 + 1), (SELECT MIN(id) FROM replies) + ?3)");
    const int64_t step = atMost > 0 ? atMost : (int64_t{1} << 62);
    q->Bind(1, now - 2 * config_.timestampWindowSeconds - 600).Bind(2, config_.maxStoredReplies).Bind(3, step).Run();
    if (tokens) TokenStore::PruneExpired(db_, now);
    db_.Prepare("RELEASE prune")->Run();
  } catch (const DatabaseError& e) {
    // A conflict or a lost connection is the whole job's: it is run again, or answered.
    if (e.GetKind() != DatabaseError::Kind::kFailure) throw;
    db_.Prepare("ROLLBACK TO prune")->Run();
    db_.Prepare("RELEASE prune")->Run();
    ServerLog::Warn(std::string("pruning stored replies failed: ") + e.what());
  }
}

}  // namespace bd::server
