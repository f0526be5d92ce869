#pragma once
#include <sys/types.h>

#include <chrono>

#include <openssl/types.h>

#include "http/HttpLib.h"

namespace bd::server {

class TlsContext;

// One accepted connection's TLS layer. The socket is switched to non-blocking so that every wait
// has a deadline and ends when the server stops: a peer that sends a record a byte at a time
// cannot hold the thread past the time-out, in the handshake or after it.
class TlsSession {
 public:
  // `stopFd` turns readable when the server stops; `writeTimeout` bounds a peer that stops reading.
  TlsSession(const TlsContext& context, socket_t sock, int stopFd, std::chrono::milliseconds writeTimeout);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Completes the handshake within `limit`; false on time-out, stop or a failed handshake.
  bool Handshake(std::chrono::milliseconds limit);
  // Decrypted bytes, at most `size`, waiting at most `timeout` for them; 0 or less when the peer
  // closed, failed, or nothing came in time.
  ssize_t Read(char* buf, size_t size, std::chrono::milliseconds timeout);
  // All of `size` bytes, or false.
  bool Write(const char* data, size_t size);
  // Bytes already held (decrypted, or read ahead from the socket), so the socket need not be
  // readable for the next Read.
  bool Pending() const;
  // Says goodbye to the peer (best effort, never waits).
  void Close();

  const SSL* Handle() const { return ssl_; }

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  // Waits as OpenSSL asked after `result` of a call; false when it cannot go on.
  bool Await(int result, Deadline deadline);
  // Waits until the socket is ready for `events`; false at the deadline or the stop.
  bool WaitFor(short events, Deadline deadline);

  SSL* ssl_ = nullptr;
  socket_t sock_;
  int stopFd_;
  std::chrono::milliseconds writeTimeout_;
  bool failed_ = false;
};

}  // namespace bd::server
