#include "http/HttpServer.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "http/ConnectionStream.h"
#include "http/TlsSession.h"

namespace bd::server {
namespace {

void SetTimeout(socket_t sock, int option, time_t sec, time_t usec) {
  timeval tv{};
  tv.tv_sec = sec;
  tv.tv_usec = static_cast<suseconds_t>(usec);
  setsockopt(sock, SOL_SOCKET, option, &tv, sizeof tv);
}

// The listener's queue runs each accepted socket's task at once, on the listener thread: the task
// only hands the socket to the loop, which takes no wait.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

HttpServer::HttpServer() : stopFd_(::eventfd(0, EFD_CLOEXEC)) {
  new_task_queue = [] { return new HandOver(); };
}

HttpServer::~HttpServer() {
  Shutdown();
  if (stopFd_ >= 0) ::close(stopFd_);
}

bool HttpServer::WidenBacklog() {
  const socket_t sock = svr_sock_;
  // listen() on a listening socket only changes its backlog.
  return sock != INVALID_SOCKET && ::listen(sock, SOMAXCONN) == 0;
}

void HttpServer::Shutdown() {
  if (stopFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
  }
  stop();
  // A port bound but never listened on: the library closes only the socket of a listening server.
  if (!is_running()) {
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
  }
  loop_.Stop();
}

void HttpServer::SetRequestLimits(std::chrono::milliseconds deadline, size_t maxBytes) {
  requestDeadline_ = deadline;
  maxRequestBytes_ = maxBytes;
}

void HttpServer::SetMaxConnectionsPerAddress(int count) { maxPerAddress_ = count; }

bool HttpServer::AddConnection(const std::string& address) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  int& open = connections_[address];
  if (open >= maxPerAddress_) {
    if (open == 0) connections_.erase(address);
    return false;
  }
  ++open;
  return true;
}

void HttpServer::RemoveConnection(const std::string& address) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  auto it = connections_.find(address);
  if (it != connections_.end() && --it->second <= 0) connections_.erase(it);
}

// One accepted connection between its requests: its socket, its TLS layer and its buffers.
class HttpServer::Connection final : public ConnectionLoop::Connection {
 public:
  Connection(HttpServer& server, socket_t sock, std::chrono::microseconds readTimeout)
      : server_(server), sock_(sock) {
    if (server.tls_) {
      const auto writeTimeout =
          std::chrono::seconds(server.write_timeout_sec_) + std::chrono::microseconds(server.write_timeout_usec_);
      tls.emplace(*server.tls_, sock, server.stopFd_, std::chrono::duration_cast<std::chrono::milliseconds>(writeTimeout));
    }
    stream.emplace(sock, readTimeout, server.stopFd_, tls ? &*tls : nullptr);
    int port = 0;
    stream->get_remote_ip_and_port(address, port);
    counted_ = server.AddConnection(address);
  }
  ~Connection() override {
    if (tls && handshaken) tls->Close();
    if (counted_) server_.RemoveConnection(address);
    ::shutdown(sock_, SHUT_RDWR);
    ::close(sock_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int Socket() const override { return sock_; }
  // False when its address already held the most connections it may.
  bool Counted() const { return counted_; }

  std::string address;
  std::optional<TlsSession> tls;
  std::optional<ConnectionStream> stream;
  bool handshaken = false;
  size_t requestsLeft = 0;

 private:
  HttpServer& server_;
  socket_t sock_;
  bool counted_ = false;
};

bool HttpServer::process_and_close_socket(socket_t sock) {
  const auto readTimeout = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
  loop_.Start(workerThreads_, std::chrono::seconds(keep_alive_timeout_sec_), [this](ConnectionLoop::Connection& c) {
    return Serve(static_cast<Connection&>(c));
  });
  // A send that cannot go on within the write time-out fails instead of blocking the thread.
  SetTimeout(sock, SO_SNDTIMEO, write_timeout_sec_, write_timeout_usec_);
  auto connection = std::make_unique<Connection>(*this, sock, readTimeout);
  // One address may not hold every place: the connection is closed unanswered. Over HTTPS it
  // counts from the start, so slow handshakes are capped like slow requests.
  if (!connection->Counted()) return false;
  connection->requestsLeft = keep_alive_max_count_;
  loop_.Add(std::move(connection));
  return true;
}

bool HttpServer::Serve(Connection& c) {
  // Workers run as batch threads: fairly shared, but a woken one does not preempt the thread
  // running on its core. That thread is often the database thread, which every request waits
  // for; taking its core on each wake-up cost about 5% of the throughput. Where the policy cannot
  // be set, the thread simply stays as it is.
  static thread_local const bool batch = [] {
    sched_param param{};
    return sched_setscheduler(0, SCHED_BATCH, &param) == 0;
  }();
  (void)batch;
  ConnectionStream& strm = *c.stream;
  // Over HTTPS nothing is read as a request before the handshake is done, and the whole
  // handshake has the read time-out, however slowly its bytes come. It starts once the client's
  // first bytes are in, so a connection that sends nothing holds no worker.
  if (c.tls && !c.handshaken) {
    const auto readTimeout = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
    if (!c.tls->Handshake(std::chrono::duration_cast<std::chrono::milliseconds>(readTimeout))) return false;
    c.handshaken = true;
    if (!c.tls->Pending()) return true;
  }
  const SSL* ssl = c.tls ? c.tls->Handle() : nullptr;
  strm.MarkReadable();
  // Every request that has arrived, then back to the loop; bytes already held are a next
  // request that no readable socket will announce.
  for (;;) {
    if (c.requestsLeft == 0 || svr_sock_ == INVALID_SOCKET) return false;
    strm.BeginRequest(std::chrono::steady_clock::now() + requestDeadline_, maxRequestBytes_);
    bool closed = false;
    bool ok = process_request(strm, c.requestsLeft == 1, closed, [ssl](httplib::Request& req) {
      if (ssl) req.ssl = ssl;
      // Runs before the body is read: without the header the library reads the body as it came.
      const std::string encoding = req.get_header_value("Content-Encoding");
      if (!encoding.empty() && encoding != "identity") {
        req.headers.erase("Content-Encoding");
        req.headers.emplace(kRefusedEncodingHeader, encoding);
      }
    });
    --c.requestsLeft;
    if (!strm.Flush()) ok = false;
    if (!ok || closed || strm.RequestCut()) return false;
    if (!strm.HasInput() && !(c.tls && c.tls->Pending())) break;
  }
  strm.ReleaseBuffers();
  return true;
}

}  // namespace bd::server
