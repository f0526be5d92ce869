#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ServerOptions.h"
#include "replay/ReplayPool.h"

namespace bd::server {

class JobTimes;
class ServerParts;
class TlsContext;

// The reference game server and analytics back end, runnable in-process: Start listens on its
// own threads and returns once the port is bound; Stop shuts it down and closes the database.
class GameServer {
 public:
  // Where the two services are served; the client's shipped settings name the same paths.
  static constexpr const char* kApiPath = "/api/";
  static constexpr const char* kAnalyticsPath = "/analytics/";

  GameServer();
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Bind, then Serve.
  bool Start(const ServerOptions& options);
  // Everything up to a bound port (settings checked and loaded, the listening socket made), with
  // no database opened and no thread started: Port() and the addresses are known from here on.
  // Connections made before Serve wait in the listen backlog.
  bool Bind(const ServerOptions& options);
  // Opens the database, brings its schema up to date, starts the workers and the listener. On
  // failure the port is closed, so waiting connections are refused.
  bool Serve();
  int Port() const { return port_; }
  void Stop();
  bool IsRunning() const { return running_; }
  // Why the last Start failed.
  const std::string& LastError() const { return lastError_; }
  // Base address of the game-server operations, e.g. "http://127.0.0.1:8080/api/" (https when
  // serving TLS).
  std::string ApiBaseUrl() const;
  std::string AnalyticsBaseUrl() const;
  // "http://<host>:<port>" ("https://" when serving TLS), where the pages ("/tos.html", "/pp.html")
  // are.
  std::string Origin() const;
  // Conflicts with other transactions its requests met on a shared database (each one run
  // again or answered busy), per operation path; empty while not running.
  std::map<std::string, uint64_t, std::less<>> Conflicts() const;
  // How long its requests waited for the database and then took there, per operation path
  // (db/JobTimes); null while not running.
  JobTimes* DatabaseTimes();
  // Round trips to the database server so far (0 on an SQLite file).
  uint64_t DatabaseRoundTrips() const;
  // Where its game replays' time went so far, and how many workers it started; zero while not
  // running.
  ReplayPool::Stats ReplayStats() const;

 private:
  std::unique_ptr<ServerParts> parts_;
  std::thread listener_;
  // Kept from Bind for Serve.
  std::shared_ptr<const TlsContext> tlsContext_;
  std::function<int64_t()> clock_;
  bool maintenance_ = false;
  std::string dbPath_;

  std::string host_;
  int port_ = 0;
  bool tls_ = false;
  std::atomic<bool> running_{false};
  std::string lastError_;
};

}  // namespace bd::server
