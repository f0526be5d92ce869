#include "http/TlsSession.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "http/TlsContext.h"

namespace bd::server {

TlsSession::TlsSession(const TlsContext& context, socket_t sock, int stopFd, std::chrono::milliseconds writeTimeout)
    : ssl_(SSL_new(context.Handle())), sock_(sock), stopFd_(stopFd), writeTimeout_(writeTimeout) {
  const int flags = ::fcntl(sock_, F_GETFL, 0);
  if (!ssl_ || flags < 0 || ::fcntl(sock_, F_SETFL, flags | O_NONBLOCK) != 0 || SSL_set_fd(ssl_, sock_) != 1) {
    failed_ = true;
    return;
  }
  SSL_set_accept_state(ssl_);
}

TlsSession::~TlsSession() { SSL_free(ssl_); }

bool TlsSession::Await(int result, Deadline deadline) {
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ: return WaitFor(POLLIN, deadline);
    case SSL_ERROR_WANT_WRITE: return WaitFor(POLLOUT, deadline);
    default: failed_ = true; return false;  // closed by the peer, a protocol error or a socket error
  }
}

bool TlsSession::WaitFor(short events, Deadline deadline) {
  pollfd fds[2] = {{sock_, events, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int n = ::poll(fds, stopFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (stopFd_ >= 0 && (fds[1].revents & POLLIN)) return false;
    // A hang-up or error still goes back to OpenSSL, which then tells which.
    return true;
  }
}

bool TlsSession::Handshake(std::chrono::milliseconds limit) {
  const Deadline deadline = std::chrono::steady_clock::now() + limit;
  while (!failed_) {
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) return true;
    if (!Await(r, deadline)) break;
  }
  ERR_clear_error();
  return false;
}

ssize_t TlsSession::Read(char* buf, size_t size, std::chrono::milliseconds timeout) {
  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  const int want = static_cast<int>(std::min<size_t>(size, INT_MAX));
  // With nothing held, wait for the socket first rather than learn from a failed recv that it
  // has nothing yet (as the plain path does).
  if (!failed_ && !SSL_has_pending(ssl_) && !WaitFor(POLLIN, deadline)) return -1;
  while (!failed_) {
    ERR_clear_error();
    const int n = SSL_read(ssl_, buf, want);
    if (n > 0) return n;
    if (!Await(n, deadline)) break;
  }
  ERR_clear_error();
  return -1;
}

bool TlsSession::Write(const char* data, size_t size) {
  const Deadline deadline = std::chrono::steady_clock::now() + writeTimeout_;
  size_t sent = 0;
  while (!failed_ && sent < size) {
    ERR_clear_error();
    // Retried with the same arguments after a wait, as OpenSSL requires.
    const int n = SSL_write(ssl_, data + sent, static_cast<int>(std::min<size_t>(size - sent, INT_MAX)));
    if (n > 0) sent += static_cast<size_t>(n);
    else if (!Await(n, deadline)) failed_ = true;
  }
  if (failed_) ERR_clear_error();
  return !failed_;
}

bool TlsSession::Pending() const { return ssl_ && SSL_has_pending(ssl_) == 1; }

void TlsSession::Close() {
  if (!failed_ && ssl_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
  }
}

}  // namespace bd::server
