/*
 * Brings the server up in two steps and takes it down in one. Bind checks the options, loads the
 * settings, builds a ServerParts and claims the port; Serve opens and migrates the database,
 * registers the handlers, sets up HTTP and starts the listener thread. Whether parts_ is set tells
 * the states apart: it is null before Bind and after Stop, and the statistics getters then answer
 * with empty values. Stop undoes both steps and also serves as Serve's clean-up on failure.
 */
#include "GameServer.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "ServerParts.h"
#include "db/DatabaseError.h"
#include "db/Schema.h"
#include "engine/http/TransportPolicy.h"
#include "http/ApiCode.h"
#include "matches/FeeRefund.h"
#include "support/LegalPages.h"
#include "http/TlsContext.h"
#include "util/Crypto.h"
#include "util/ServerLog.h"

namespace bd::server {

GameServer::GameServer() = default;

GameServer::~GameServer() { Stop(); }

std::string GameServer::Origin() const {
  const bool v6 = host_.find(':') != std::string::npos;
  return (tls_ ? "https://" : "http://") + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}
std::string GameServer::ApiBaseUrl() const { return Origin() + kApiPath; }

std::map<std::string, uint64_t, std::less<>> GameServer::Conflicts() const {
  if (parts_ == nullptr) return {};
  return parts_->executor.Conflicts();
}
uint64_t GameServer::DatabaseRoundTrips() const { return parts_ == nullptr ? 0 : parts_->db.RoundTrips(); }
// The pointer comes from the executor, which Stop destroys, so fetch it again rather than keep it
// across a Stop.
JobTimes* GameServer::DatabaseTimes() { return parts_ == nullptr ? nullptr : &parts_->executor.Times(); }
ReplayPool::Stats GameServer::ReplayStats() const {
  if (parts_ == nullptr) return {};
  return parts_->replays.stats();
}
std::string GameServer::AnalyticsBaseUrl() const { return Origin() + kAnalyticsPath; }

bool GameServer::Start(const ServerOptions& options) { return Bind(options) && Serve(); }

bool GameServer::Bind(const ServerOptions& options) {
  // A second Bind gives up the earlier port and parts first, even if the new options are then
  // refused.
  Stop();
  lastError_.clear();
  ServerLog::SetLevel(options.quiet ? ServerLog::Level::Warn : ServerLog::Level::Info);
  if (!Crypto::Init()) {
    lastError_ = "libsodium failed to initialise";
    return false;
  }
  // Everything players send crosses the network: in the clear only on this machine.
  std::shared_ptr<const TlsContext> tls;
  // True when exactly one of the two paths is set; both empty means plain HTTP and goes on to the
  // loopback check below.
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
  // ServerParts receives a copy of this clock, so the local one can still be moved into clock_ at
  // the end.
  std::function<int64_t()> clock = options.clock;
  if (!clock) clock = [] { return static_cast<int64_t>(std::time(nullptr)); };

  ReplayPool::Settings replay;
  replay.executable = options.replayWorker;
  if (replay.executable.empty())
    if (const char* env = std::getenv("BD_REPLAY_WORKER")) replay.executable = env;
  replay.workers = config.replayWorkers;
  replay.timeLimitMs = config.replayTimeLimitMs;
  // Held in a local until the port is bound: an early return destroys it and leaves parts_ null,
  // as Stop left it.
  auto parts = std::make_unique<ServerParts>(config, clock, replay, options.dbPath);
  HttpServer& http = parts->http;
  int port = options.port;
  // Port 0 lets the system choose; the number it returns is kept, so Port() and Origin() give the
  // real one.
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
  // Must be read before the next line moves tls away, which leaves it null.
  tls_ = tls != nullptr;
  tlsContext_ = std::move(tls);
  clock_ = std::move(clock);
  maintenance_ = options.maintenance;
  dbPath_ = options.dbPath;
  parts_ = std::move(parts);
  return true;
}

bool GameServer::Serve() {
  // Returns without calling Stop, so a mistaken second Serve leaves the running server untouched.
  if (!parts_ || running_) {
    lastError_ = parts_ ? "the server is already serving" : "the server has no bound port (Bind first)";
    return false;
  }
  ServerParts& p = *parts_;
  // Stop destroys the parts, so p must not be used after fail(), and another Serve needs a new
  // Bind. lastError_ survives, as Stop does not clear it.
  auto fail = [this] {
    // Closes the bound port too: connections waiting in its backlog are refused.
    Stop();
    return false;
  };
  if (!p.db.Open(dbPath_, &lastError_)) return fail();
  try {
    // The lock ends with the try block, before the handler runs, so the Stop inside fail() can
    // take it again.
    auto lock = p.db.Lock();
    Schema::Migrate(p.db);
  } catch (const DatabaseError& e) {
    lastError_ = e.what();
    return fail();
  }
  if (!p.db.OpenLanes(p.config.dbConnections, &lastError_)) return fail();

  // All handlers are registered before the listener starts, so no request meets a half-filled
  // router.
  p.executor.Start();
  p.verifier.Start();
  p.accounts.Register(p.router);
  p.matches.Register(p.router);
  p.payments.Register(p.router);
  p.support.Register(p.router);
  p.payouts.Register(p.router);
  p.messages.Register(p.router);
  // Both chores run as one executor job with the same time. A failure is logged and swallowed
  // here, so it does not leave the callback. Capturing p by reference relies on Stop ending the
  // sweeper before the parts go.
  p.sweeper.Start(std::chrono::seconds(p.config.sweepIntervalSeconds), [&p] {
    try {
      p.executor.Run([&p](DbExecutor::Tx&) {
        const int64_t now = p.clock();
        p.router.PruneReplies(now);
        FeeRefund::Sweep(p.db, p.config, now);
        return std::string();
      });
    } catch (const std::exception& e) {
      ServerLog::Warn(std::string("sweep failed: ") + e.what());
    }
  });

  HttpServer& http = p.http;
  http.SetWorkerThreads(static_cast<size_t>(p.config.threads));
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(100000);
  http.set_keep_alive_timeout(p.config.keepAliveSeconds);
  http.set_read_timeout(15);
  http.set_write_timeout(15);
  http.set_payload_max_length(p.config.maxBodyBytes);
  // The request line and headers get room of their own beside the body.
  http.SetRequestLimits(std::chrono::seconds(p.config.requestDeadlineSeconds), p.config.maxBodyBytes + 64 * 1024);
  http.SetMaxConnectionsPerAddress(p.config.maxConnectionsPerAddress);
  if (tlsContext_) http.UseTls(tlsContext_);
  const bool maintenance = maintenance_;
  // Runs ahead of routing, so under maintenance every path gets this answer, pages and admin
  // console included.
  http.set_pre_routing_handler([maintenance, clock = clock_](const httplib::Request&, httplib::Response& res) {
    if (!maintenance) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(ApiRouter::EnvelopeText(ApiCode::kMaintenance, "server under maintenance", nullptr, clock()),
                    "application/json");
    return httplib::Server::HandlerResponse::Handled;
  });
  // The fixed text keeps the details of the exception out of the reply.
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(R"({"code":1500,"message":"internal error"})", "application/json");
  });
  p.router.Mount(http, kApiPath);
  p.payments.MountPages(http, p.executor);
  p.analytics.Mount(http, kAnalyticsPath);
  LegalPages::Mount(http);
  p.admin.Mount(http);
  RequestMeter& meter = p.meter;
  // Counts by the steady clock, so changes to the system time do not disturb the meter.
  http.set_logger([&meter](const httplib::Request&, const httplib::Response&) {
    meter.Count(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
                    .count());
  });

  running_ = true;
  listener_ = std::thread([this] { parts_->http.listen_after_bind(); });
  // Stop must find the listener running, or it could not end it.
  for (int i = 0; i < 5000 && !parts_->http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // After the listener: the first answers do not wait for them.
  p.replays.StartWorkers(p.config.replayStartWorkers);
  ServerLog::Info("listening on " + host_ + ":" + std::to_string(port_) + (tls_ ? " (HTTPS)" : " (plain HTTP)") +
                  (maintenance ? " (maintenance)" : ""));
  return true;
}

// Sources of work stop first, then the HTTP side, and the executor and database last, since the
// others depend on them. A second call does nothing. host_ and port_ keep their last values.
void GameServer::Stop() {
  if (!parts_) return;
  parts_->sweeper.Stop();
  parts_->matches.Stop();
  parts_->payments.Stop();
  parts_->http.Shutdown();
  // Not joinable when Serve never ran or failed before starting the thread; joining then would
  // throw.
  if (listener_.joinable()) listener_.join();
  parts_->replays.Stop();
  parts_->verifier.Stop();
  parts_->executor.Stop();
  {
    // The inner block releases the lock before reset() destroys the database it belongs to.
    auto lock = parts_->db.Lock();
    parts_->db.Close();
  }
  parts_.reset();
  running_ = false;
  ServerLog::Info("stopped");
}

}  // namespace bd::server
