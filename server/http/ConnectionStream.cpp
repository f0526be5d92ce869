/*
 * Carries one connection's bytes between the socket, or a TLS session on top of it, and the HTTP
 * parser. A read is answered from the input buffer, and only an empty buffer leads to Fill, which
 * first sends the gathered output and then receives more. BeginRequest sets the deadline and byte
 * budget that the reads after it are held to. A failed send is remembered in failed_, after which
 * writes and flushes are refused.
 */
#include "http/ConnectionStream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "http/TlsSession.h"

namespace bd::server {
namespace {

// A large answer is sent in parts rather than held whole.
constexpr size_t kFlushAt = 64 * 1024;
constexpr size_t kInputBytes = 16384;

// Numeric flags keep this from asking a name server; on failure the address is empty and the port
// 0.
void AddressOf(const sockaddr_storage& addr, socklen_t len, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  char serv[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    ip.clear();
    port = 0;
    return;
  }
  ip = host;
  port = std::atoi(serv);
}

}  // namespace

// The time-out is cut to whole milliseconds but never below 1: 500 microseconds would become 0, a
// wait that ends at once.
ConnectionStream::ConnectionStream(socket_t sock, std::chrono::microseconds readTimeout, int stopFd, TlsSession* tls)
    : sock_(sock),
      readTimeout_(std::max(std::chrono::milliseconds(1),
                            std::chrono::duration_cast<std::chrono::milliseconds>(readTimeout))),
      stopFd_(stopFd),
      tls_(tls) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) AddressOf(addr, len, remoteIp_, remotePort_);
}

int ConnectionStream::WaitReadable(std::chrono::milliseconds timeout) const {
  pollfd fds[2] = {{sock_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Counted from a fixed deadline, so a wait interrupted by signals does not start over with the
    // full time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int n = ::poll(fds, stopFd_ >= 0 ? 2 : 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    // Checked before the socket, so a stop wins even when request bytes are there too.
    if (stopFd_ >= 0 && (fds[1].revents & POLLIN)) return -1;
    // A hang-up or error still reads: recv then tells which.
    return 1;
  }
}

bool ConnectionStream::Fill(std::chrono::milliseconds timeout) {
  if (inBegin_ < inEnd_) return true;
  if (!Flush()) return false;
  if (!in_) in_ = std::make_unique_for_overwrite<char[]>(kInputBytes);
  if (tls_) {
    const ssize_t n = tls_->Read(in_.get(), kInputBytes, timeout);
    if (n <= 0) return false;
    inBegin_ = 0;
    inEnd_ = static_cast<size_t>(n);
    return true;
  }
  if (readable_) {
    // Without waiting; should the bytes not be there after all, the wait below follows.
    readable_ = false;
    const ssize_t n = ::recv(sock_, in_.get(), kInputBytes, MSG_DONTWAIT);
    if (n > 0) {
      inBegin_ = 0;
      inEnd_ = static_cast<size_t>(n);
      return true;
    }
    // 0 means the peer closed; only "nothing there yet" or an interrupted call goes on to the
    // wait.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
  }
  if (WaitReadable(timeout) != 1) return false;
  for (;;) {
    const ssize_t n = ::recv(sock_, in_.get(), kInputBytes, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    inBegin_ = 0;
    inEnd_ = static_cast<size_t>(n);
    return true;
  }
}

std::chrono::milliseconds ConnectionStream::ReadWait() const {
  if (requestDeadline_ == std::chrono::steady_clock::time_point::max()) return readTimeout_;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(requestDeadline_ - std::chrono::steady_clock::now());
  // Past the deadline the remainder is negative; as 0 it makes the wait a mere check.
  return std::max(std::chrono::milliseconds(0), std::min(readTimeout_, left));
}

bool ConnectionStream::is_readable() const {
  // Bytes the TLS session already holds no longer show on the socket, so it is asked before the
  // poll.
  return inBegin_ < inEnd_ || (!failed_ && ((tls_ && tls_->Pending()) || WaitReadable(ReadWait()) == 1));
}

bool ConnectionStream::is_writable() const { return !failed_; }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (size == 0) return 0;
  // Tested before the buffer is looked at: even bytes already held are refused once the deadline
  // or budget is spent.
  if (requestBytesLeft_ == 0 || std::chrono::steady_clock::now() >= requestDeadline_) {
    cut_ = true;
    return -1;
  }
  if (!Fill(ReadWait())) {
    cut_ = cut_ || std::chrono::steady_clock::now() >= requestDeadline_;
    return -1;
  }
  // With 4096 asked for, 300 held and 100 left in the budget, 100 are returned; the other 200 stay
  // buffered and the next read is cut.
  const size_t n = std::min({size, inEnd_ - inBegin_, requestBytesLeft_});
  // SIZE_MAX stands for no limit and is not counted down.
  if (requestBytesLeft_ != SIZE_MAX) requestBytesLeft_ -= n;
  std::memcpy(ptr, in_.get() + inBegin_, n);
  inBegin_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (failed_) return -1;
  out_.append(ptr, size);
  if (out_.size() >= kFlushAt && !Flush()) return -1;
  return static_cast<ssize_t>(size);
}

bool ConnectionStream::Flush() {
  if (tls_) {
    if (!failed_ && !out_.empty() && !tls_->Write(out_.data(), out_.size())) failed_ = true;
    out_.clear();
    // The output is dropped on failure as well, so nothing is sent twice.
    return !failed_;
  }
  size_t sent = 0;
  while (!failed_ && sent < out_.size()) {
    // The socket's send time-out bounds a peer that stops reading.
    const ssize_t n = ::send(sock_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failed_ = true;
    else sent += static_cast<size_t>(n);
  }
  out_.clear();
  return !failed_;
}

void ConnectionStream::ReleaseBuffers() {
  // Swapping with an empty string gives the memory back, where clear() may keep the capacity.
  std::string().swap(out_);
  if (HasInput()) return;
  in_.reset();
  inBegin_ = inEnd_ = 0;
}

void ConnectionStream::BeginRequest(std::chrono::steady_clock::time_point deadline, size_t maxBytes) {
  requestDeadline_ = deadline;
  requestBytesLeft_ = maxBytes;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = remoteIp_;
  port = remotePort_;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  if (localPort_ < 0) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // Set before the call, so a failed lookup leaves 0 and is not tried again; -1 means not asked
    // yet.
    localPort_ = 0;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) AddressOf(addr, len, localIp_, localPort_);
  }
  ip = localIp_;
  port = localPort_;
}

}  // namespace bd::server
