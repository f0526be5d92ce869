#include "http/HttpServer.h"

#include <sys/socket.h>

namespace bd::server {

bool HttpServer::WidenBacklog() {
  const socket_t sock = svr_sock_;
  // listen() on a listening socket only changes its backlog.
  return sock != INVALID_SOCKET && ::listen(sock, SOMAXCONN) == 0;
}

}  // namespace bd::server
