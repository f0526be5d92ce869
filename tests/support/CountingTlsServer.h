#pragma once
// The game server's own HTTPS listener (HttpServer with a TlsContext) on a free loopback port,
// answering every request with {"code":0,"data":{}} and keeping what it saw: a client that
// refuses the certificate must leave it with nothing.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/HttpServer.h"
#include "http/TlsContext.h"

namespace bd::test {

class CountingTlsServer {
 public:
  struct Seen {
    std::string path;
    int remotePort = 0;
    bool overTls = false;
  };

  // `readTimeout` also bounds the whole handshake.
  CountingTlsServer(const std::string& cert, const std::string& key,
                    std::chrono::milliseconds readTimeout = std::chrono::seconds(5)) {
    context_ = server::TlsContext::Load(cert, key, error_);
    if (!context_) return;
    server_.UseTls(context_);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back({req.path, req.remote_port, req.ssl != nullptr});
      }
      res.set_content(R"({"code":0,"data":{}})", "application/json");
    };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    server_.set_read_timeout(readTimeout.count() / 1000, (readTimeout.count() % 1000) * 1000);
    server_.set_tcp_nodelay(true);  // as the game server
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~CountingTlsServer() {
    if (!thread_.joinable()) return;
    server_.Shutdown();
    thread_.join();
  }
  CountingTlsServer(const CountingTlsServer&) = delete;
  CountingTlsServer& operator=(const CountingTlsServer&) = delete;

  bool Ready() const { return context_ && port_ > 0; }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  std::string Url(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }
  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }

 private:
  std::shared_ptr<const server::TlsContext> context_;
  std::string error_;
  server::HttpServer server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::vector<Seen> seen_;
};

}  // namespace bd::test
