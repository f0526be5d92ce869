#pragma once
#include <memory>

#include "http/HttpLib.h"

namespace bd::server {

class TlsContext;

// cpp-httplib's server, with its routing and request parser, serving each keep-alive connection
// through a ConnectionStream (one recv and one send per small request instead of a poll before
// every read and write and a send per part), and with a deeper accept queue: the library listens
// with a backlog of 5, which drops connections when a few dozen clients connect at once.
class HttpServer : public httplib::Server {
 public:
  HttpServer();
  ~HttpServer() override;
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Call after binding, before listening.
  bool WidenBacklog();
  // Serves HTTPS with these settings instead of plain HTTP; call before listening.
  void UseTls(std::shared_ptr<const TlsContext> tls) { tls_ = std::move(tls); }
  bool UsesTls() const { return tls_ != nullptr; }
  // Ends listening and wakes every connection waiting for its next request at once. A stopped
  // server is not started again.
  void Shutdown();

 private:
  bool process_and_close_socket(socket_t sock) override;

  int stopFd_ = -1;  // an eventfd, readable once shutting down
  std::shared_ptr<const TlsContext> tls_;
};

}  // namespace bd::server
