#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <memory>

#include "http/ConnectionLoop.h"
#include "http/HttpLib.h"

namespace bd::server {

class TlsContext;

// cpp-httplib's server, with its routing and request parser, serving each keep-alive connection
// through a ConnectionStream (one recv and one send per small request instead of a poll before
// every read and write and a send per part), and with a deeper accept queue: the library listens
// with a backlog of 5, which drops connections when a few dozen clients connect at once.
// Connections do not hold a thread each: the listener hands every accepted socket to a
// ConnectionLoop, where it waits for its requests; a few worker threads parse, route and answer
// the requests that have arrived (a TLS handshake too, once the client's first bytes are in).
// Hostile peers are bounded: a request must arrive whole (line, headers, body) within a fixed
// time of its first byte and within a byte budget, one address holds at most so many connections,
// and compressed bodies are never inflated (the library would inflate gzip and brotli itself,
// its size cap counting only the compressed bytes).
class HttpServer : public httplib::Server {
 public:
  // Set on a request whose body came compressed; the body is left as it arrived.
  static constexpr const char* kRefusedEncodingHeader = "Bd-Refused-Content-Encoding";

  HttpServer();
  ~HttpServer() override;
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Call after binding, before listening.
  bool WidenBacklog();
  // Serves HTTPS with these settings instead of plain HTTP; call before listening.
  void UseTls(std::shared_ptr<const TlsContext> tls) { tls_ = std::move(tls); }
  bool UsesTls() const { return tls_ != nullptr; }
  // Ends listening (or closes a port bound but not yet listened on) and wakes every connection
  // waiting for its next request at once. A stopped server is not started again.
  void Shutdown();
  // Call before listening.
  void SetRequestLimits(std::chrono::milliseconds deadline, size_t maxBytes);
  void SetMaxConnectionsPerAddress(int count);
  // Threads serving requests at once (idle connections take none); call before listening.
  void SetWorkerThreads(size_t count) { workerThreads_ = count; }
  // Connections open now and waiting for their next request.
  size_t IdleConnections() const { return loop_.Parked(); }

 private:
  class Connection;


  // False when `address` already holds the most connections it may.
  bool AddConnection(const std::string& address);
  void RemoveConnection(const std::string& address);

  // Runs on the listener thread: counts the socket against its address and hands it to the loop.
  bool process_and_close_socket(socket_t sock) override;
  // Serves the requests that have arrived on `c`, on a worker; false when it is to be closed.
  bool Serve(Connection& c);

  int stopFd_ = -1;  // an eventfd, readable once shutting down
  std::chrono::milliseconds requestDeadline_{10000};
  size_t maxRequestBytes_ = 128 * 1024;
  int maxPerAddress_ = 16;
  std::mutex connectionsMutex_;
  std::unordered_map<std::string, int> connections_;
  std::shared_ptr<const TlsContext> tls_;
  size_t workerThreads_ = 8;
  ConnectionLoop loop_;
};

}  // namespace bd::server
