#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/DbExecutor.h"
#include "http/HttpLib.h"
#include "http/RequestContext.h"
#include "http/RequestParams.h"

namespace bd::server {

// The game server's request layer: parses GET queries and POST JSON bodies, checks the
// signature, the time stamp and the login token, answers a repeated signature with the stored
// reply of the first, runs the operation in one transaction and wraps its data in the envelope.
// Only replies of operations that change something (POST) are stored, and never one that hands
// out a secret: a retried read or log-in simply runs again.
class ApiRouter {
 public:
  using Json = nlohmann::ordered_json;
  struct Endpoint {
    bool auth = true;
    // Optional slow part that runs without the database lock (password hashing, waiting).
    std::function<void(RequestContext&)> prepare;
    // The operation itself; runs inside one transaction and returns the reply's "data".
    std::function<Json(RequestContext&)> execute;
    // The reply carries a secret (a login token, a card client secret): never stored.
    bool secretReply = false;
    // On a database server; read committed only for operations whose every statement locks
    // what it reads or is a single conditional statement.
    TxIsolation isolation = TxIsolation::kSerializable;
    // With `prepare`: reads the login token's user on the reading connection in place of
    // TokenStore::Lookup (none: the token is refused, as ever), in one statement with what the
    // prepare step reads first, which it leaves in the context (Carried): one statement and
    // one round trip instead of two.
    std::function<std::optional<int64_t>(Database& reader, RequestContext&)> readUser = nullptr;
  };

  ApiRouter(Database& db, DbExecutor& executor, const ServerConfig& config, std::function<int64_t()> clock);

  void Add(const std::string& method, const std::string& path, Endpoint endpoint);
  // Serves every registered operation under `base` ("/api/").
  void Mount(httplib::Server& server, const std::string& base);

  static std::string EnvelopeText(int code, const std::string& message, const Json* data, int64_t now);
  // The envelope code and message for a storage failure: busy after repeated conflicts,
  // maintenance while the database server is away, else an internal error.
  static int StorageFailureCode(const DatabaseError& e);
  static const char* StorageFailureMessage(const DatabaseError& e);
  // Drops stored replies too old to be asked for again and the oldest beyond the configured
  // number (only the `atMost` oldest of those when not 0), and expired tokens when `tokens`.
  // Runs on the database thread, inside a job's transaction.
  void PruneReplies(int64_t now, int64_t atMost = 0, bool tokens = true);

 private:
  void Handle(const httplib::Request& req, httplib::Response& res, const std::string& method,
              const std::string& path);
  std::string Answer(const httplib::Request& req, const std::string& method, const std::string& path);
  RequestParams::Limits Limits() const;
  std::string BaseUrlFor(const httplib::Request& req) const;
  static std::string ReplayKey(int64_t stamp, const std::string& method, const std::string& path,
                               const std::string& signature);
  // The reply first given to this request, if any; caller holds the database lock.
  std::optional<std::string> StoredReply(const std::string& key);

  Database& db_;
  DbExecutor& executor_;
  const ServerConfig& config_;
  std::function<int64_t()> clock_;
  std::unordered_map<std::string, Endpoint> endpoints_;
  std::atomic<uint64_t> storedReplies_{0};
};

}  // namespace bd::server
