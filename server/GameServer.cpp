#include "GameServer.h"

#include <chrono>
#include <ctime>

#include "ServerParts.h"
#include "db/DatabaseError.h"
#include "db/Schema.h"
#include "engine/http/TransportPolicy.h"
#include "http/ApiCode.h"
#include "http/TlsContext.h"
#include "util/Crypto.h"
#include "util/ServerLog.h"

namespace bd::server {

GameServer::GameServer() = default;

GameServer::~GameServer() { Stop(); }

std::string GameServer::BaseUrl() const {
  const bool v6 = host_.find(':') != std::string::npos;
  return (tls_ ? "https://" : "http://") + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}
std::string GameServer::ApiBaseUrl() const { return BaseUrl() + "/api/"; }
std::string GameServer::AnalyticsBaseUrl() const { return BaseUrl() + "/analytics/"; }

bool GameServer::Start(const ServerOptions& options) {
  Stop();
  lastError_.clear();
  ServerLog::SetLevel(options.quiet ? ServerLog::Level::Warn : ServerLog::Level::Info);
  if (!Crypto::Init()) {
    lastError_ = "libsodium failed to initialise";
    return false;
  }
  // Everything players send crosses the network: in the clear only on this machine.
  std::shared_ptr<const TlsContext> tls;
  if (options.tlsCertPath.empty() != options.tlsKeyPath.empty()) {
    lastError_ = "HTTPS needs both a certificate (--tls-cert) and its key (--tls-key)";
    return false;
  }
  if (!options.tlsCertPath.empty()) {
    tls = TlsContext::Load(options.tlsCertPath, options.tlsKeyPath, lastError_);
    if (!tls) return false;
  } else if (!options.insecureHttp && !engine::TransportPolicy::IsLoopbackHost(options.host)) {
    lastError_ = "refusing to serve plain HTTP on " + options.host +
                 " (anyone on the path could read and change it): serve HTTPS (--tls-cert, --tls-key), listen on "
                 "127.0.0.1, or pass --insecure-http behind a TLS proxy";
    return false;
  }
  ServerConfig config;
  if (!config.Load(options.configPath, options.configOverrides, &lastError_)) return false;
  std::function<int64_t()> clock = options.clock;
  if (!clock) clock = [] { return static_cast<int64_t>(std::time(nullptr)); };

  auto parts = std::make_unique<ServerParts>(config, clock);
  if (!parts->db.Open(options.dbPath, &lastError_)) return false;
  try {
    auto lock = parts->db.Lock();
    Schema::Migrate(parts->db);
  } catch (const DatabaseError& e) {
    lastError_ = e.what();
    return false;
  }

  ServerParts& p = *parts;
  p.executor.Start();
  p.accounts.Register(p.router);
  p.matches.Register(p.router);
  p.payments.Register(p.router);
  p.support.Register(p.router);
  p.messages.Register(p.router);

  HttpServer& http = p.http;
  const size_t threads = static_cast<size_t>(p.config.threads);
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(100000);
  http.set_keep_alive_timeout(10);
  http.set_read_timeout(15);
  http.set_write_timeout(15);
  http.set_payload_max_length(p.config.maxBodyBytes);
  if (tls) http.UseTls(tls);
  const bool maintenance = options.maintenance;
  http.set_pre_routing_handler([maintenance, clock](const httplib::Request&, httplib::Response& res) {
    if (!maintenance) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(ApiRouter::EnvelopeText(ApiCode::kMaintenance, "server under maintenance", nullptr, clock()),
                    "application/json");
    return httplib::Server::HandlerResponse::Handled;
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(R"({"code":1500,"message":"internal error"})", "application/json");
  });
  p.router.Mount(http, "/api/");
  p.payments.MountPages(http, p.db);
  p.analytics.Mount(http, "/analytics/");

  int port = options.port;
  if (port == 0) {
    port = http.bind_to_any_port(options.host);
    if (port <= 0) {
      lastError_ = "cannot bind a port on " + options.host;
      return false;
    }
  } else if (!http.bind_to_port(options.host, port)) {
    lastError_ = "cannot bind " + options.host + ":" + std::to_string(port);
    return false;
  }
  if (!http.WidenBacklog()) ServerLog::Warn("could not widen the listen backlog");
  host_ = options.host;
  port_ = port;
  tls_ = tls != nullptr;
  parts_ = std::move(parts);
  running_ = true;
  listener_ = std::thread([this] { parts_->http.listen_after_bind(); });
  // Stop must find the listener running, or it could not end it.
  for (int i = 0; i < 5000 && !parts_->http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ServerLog::Info("listening on " + host_ + ":" + std::to_string(port_) + (tls_ ? " (HTTPS)" : " (plain HTTP)") +
                  (maintenance ? " (maintenance)" : ""));
  return true;
}

void GameServer::Stop() {
  if (!parts_) return;
  parts_->matches.Stop();
  parts_->payments.Stop();
  parts_->http.Shutdown();
  if (listener_.joinable()) listener_.join();
  parts_->executor.Stop();
  {
    auto lock = parts_->db.Lock();
    parts_->db.Close();
  }
  parts_.reset();
  running_ = false;
  ServerLog::Info("stopped");
}

}  // namespace bd::server
