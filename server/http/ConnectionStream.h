#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "http/HttpLib.h"

namespace bd::server {

class TlsSession;

// One accepted keep-alive connection as cpp-httplib's request parser sees it, made for many
// small requests: reads come from a buffer filled by one recv when it runs dry, and a response
// is gathered and leaves in one send once the request is answered (the library writes the status
// line, the headers and the body separately, each a segment and a wake-up of the peer of its
// own). The addresses are read once per connection, not once per request. Over HTTPS the same
// buffers sit on top of a TlsSession: one SSL_read fills the input, one SSL_write (one record for
// a small answer) sends the output.
class ConnectionStream final : public httplib::Stream {
 public:
  // `stopFd` turns readable when the server stops; every wait ends then. `tls`, when given, has
  // finished its handshake and outlives the stream.
  ConnectionStream(socket_t sock, std::chrono::microseconds readTimeout, int stopFd, TlsSession* tls = nullptr);

  bool is_readable() const override;
  bool is_writable() const override;
  // Waits at most the read time-out; output gathered so far leaves first, since the peer may be
  // waiting for it ("100 Continue") before it sends more.
  ssize_t read(char* ptr, size_t size) override;
  // Gathered until Flush (or until the gathered part is large).
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

  // Sends what was gathered; false once the connection failed.
  bool Flush();
  // Whether bytes of a next request are already held (sent together with the last one), so the
  // socket need not turn readable for it.
  bool HasInput() const { return inBegin_ < inEnd_; }
  // Frees the buffers while the connection waits for its next request: an idle connection holds
  // no 16 KiB of its own. Held input is kept.
  void ReleaseBuffers();
  // The socket was just reported readable: the next read takes its bytes without a poll first.
  void MarkReadable() { readable_ = true; }
  // From now on reads fail once `deadline` has passed or `maxBytes` more bytes were read: the
  // request must arrive whole by then, however slowly its bytes trickle in (a time-out per read
  // would start again with every byte).
  void BeginRequest(std::chrono::steady_clock::time_point deadline, size_t maxBytes);
  // Whether a read was refused for the deadline or the budget: what follows on the connection
  // cannot be trusted to start a request, so it is closed.
  bool RequestCut() const { return cut_; }

 private:
  // 1: readable, 0: time-out, -1: error or stop.
  int WaitReadable(std::chrono::milliseconds timeout) const;
  bool Fill(std::chrono::milliseconds timeout);
  // The read time-out, cut to what is left of the request's deadline.
  std::chrono::milliseconds ReadWait() const;

  socket_t sock_;
  std::chrono::milliseconds readTimeout_;
  int stopFd_;
  TlsSession* tls_;
  bool failed_ = false;
  std::string out_;
  std::unique_ptr<char[]> in_;  // kInputBytes, made when first needed
  size_t inBegin_ = 0;
  size_t inEnd_ = 0;
  std::chrono::steady_clock::time_point requestDeadline_ = std::chrono::steady_clock::time_point::max();
  size_t requestBytesLeft_ = SIZE_MAX;
  bool cut_ = false;
  bool readable_ = false;
  std::string remoteIp_;
  int remotePort_ = 0;
  mutable std::string localIp_;
  mutable int localPort_ = -1;
};

}  // namespace bd::server
