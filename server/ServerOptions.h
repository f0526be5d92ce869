#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace bd::server {

// How to start a GameServer.
struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port on `host`
  std::string dbPath = "bladeduel-server.db";
#ifdef BD_SERVER_CONFIG
  std::string configPath = BD_SERVER_CONFIG;
#else
  std::string configPath = "server/config/default.json";
#endif
  // JSON merge patch applied over the config file (tests shorten waits with it).
  nlohmann::json configOverrides = nlohmann::json::object();
  // PEM files of the certificate chain and its private key: HTTPS instead of plain HTTP.
  std::string tlsCertPath;
  std::string tlsKeyPath;
  // Plain HTTP on an address other than loopback (behind a TLS proxy); refused without it.
  bool insecureHttp = false;
  bool maintenance = false;
  bool quiet = false;  // warnings and errors only
  // Program started as "<replayWorker> --replay-worker" for the game replays: this same build.
  // Empty: $BD_REPLAY_WORKER when set, else the running program itself.
  std::string replayWorker;
  // Server clock in seconds; empty: the system clock.
  std::function<int64_t()> clock;
};

}  // namespace bd::server
