#include "http/HttpServer.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

}  // namespace

HttpServer::HttpServer() : stopFd_(::eventfd(0, EFD_CLOEXEC)) {}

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

bool HttpServer::process_and_close_socket(socket_t sock) {
  // Connection threads run as batch threads: fairly shared, but a woken one does not preempt the
  // thread running on its core. That thread is often the database thread, which every request
  // waits for; taking its core on each wake-up cost about 5% of the throughput. Where the policy
  // cannot be set, the thread simply stays as it is.
  static thread_local const bool batch = [] {
    sched_param param{};
    return sched_setscheduler(0, SCHED_BATCH, &param) == 0;
  }();
  (void)batch;
  // A send that cannot go on within the write time-out fails instead of blocking the thread.
  SetTimeout(sock, SO_SNDTIMEO, write_timeout_sec_, write_timeout_usec_);
  const auto readTimeout = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
  // Over HTTPS nothing is read as a request before the handshake is done, and the whole
  // handshake has the read time-out, however slowly its bytes come. The connection counts
  // against its address from the start, so slow handshakes are capped like slow requests.
  std::optional<TlsSession> tls;
  if (tls_) {
    const auto writeTimeout = std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
    tls.emplace(*tls_, sock, stopFd_, std::chrono::duration_cast<std::chrono::milliseconds>(writeTimeout));
  }
  ConnectionStream strm(sock, readTimeout, stopFd_, tls ? &*tls : nullptr);
  std::string address;
  int port = 0;
  strm.get_remote_ip_and_port(address, port);
  if (!AddConnection(address)) {
    // One address may not hold every thread: the connection is closed unanswered.
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return false;
  }
  const SSL* ssl = nullptr;
  if (tls) {
    if (!tls->Handshake(std::chrono::duration_cast<std::chrono::milliseconds>(readTimeout))) {
      RemoveConnection(address);
      ::shutdown(sock, SHUT_RDWR);
      ::close(sock);
      return false;
    }
    ssl = tls->Handle();
  }
  const auto idleTimeout = std::chrono::seconds(keep_alive_timeout_sec_);
  bool ok = true;
  for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
    if (!strm.WaitForRequest(idleTimeout)) break;
    strm.BeginRequest(std::chrono::steady_clock::now() + requestDeadline_, maxRequestBytes_);
    bool closed = false;
    ok = process_request(strm, left == 1, closed, [ssl](httplib::Request& req) {
      if (ssl) req.ssl = ssl;
      // Runs before the body is read: without the header the library reads the body as it came.
      const std::string encoding = req.get_header_value("Content-Encoding");
      if (!encoding.empty() && encoding != "identity") {
        req.headers.erase("Content-Encoding");
        req.headers.emplace(kRefusedEncodingHeader, encoding);
      }
    });
    if (!strm.Flush()) ok = false;
    if (!ok || closed || strm.RequestCut()) break;
  }
  if (tls) tls->Close();
  RemoveConnection(address);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace bd::server
