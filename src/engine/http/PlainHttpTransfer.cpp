/*
 * Carries one plain-http exchange over a non-blocking socket as a state machine. The constructor
 * takes an idle socket from the pool or starts a connection, and each Step goes on through
 * connecting, sending and receiving until the socket would block. A complete reply ends in Finish
 * and a failure in Fail; both fill response_ and set Done. The caller waits on Fd for Events and
 * must also call Step once the deadline passes, as timeouts are noticed only there. The pool is
 * held by reference and has to outlive the transfer.
 */
#include "engine/http/PlainHttpTransfer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/http/TransportPolicy.h"

namespace bd::engine {
namespace {

bool IsLoopbackAddress(const sockaddr* a) {
  if (a->sa_family == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
  if (a->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
  return false;
}

// A kept connection is fit for another request while the server has neither closed it nor
// sent anything unasked.
bool StillOpen(int fd) {
  // A zero timeout makes poll return at once. A close by the server also shows as readable, so
  // only a result of 0, no event at all, counts as open.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

}  // namespace

PlainHttpPool::~PlainHttpPool() {
  for (auto& [key, fd] : idle_) ::close(fd);
}

// The entry leaves idle_ before it is tested, so the caller owns the returned socket and dead ones
// are closed on the way. The lookup is repeated because erase invalidates the iterator.
int PlainHttpPool::Take(const std::string& authority) {
  for (auto it = idle_.find(authority); it != idle_.end() && it->first == authority; it = idle_.find(authority)) {
    int fd = it->second;
    idle_.erase(it);
    if (StillOpen(fd)) return fd;
    ::close(fd);
  }
  return -1;
}

// Takes over the socket in every case: with 8 already idle, counted over all authorities, it is
// closed instead of kept.
void PlainHttpPool::Give(const std::string& authority, int fd) {
  if (idle_.size() >= kMaxIdle) {
    ::close(fd);
    return;
  }
  idle_.emplace(authority, fd);
}

// Members are initialised in the order the class declares them, which must keep url_ before out_
// and out_ before reader_. HEAD is recognised from the formatted request, where the method is
// already upper-cased.
PlainHttpTransfer::PlainHttpTransfer(const HttpRequest& request, HttpUrl url, PlainHttpPool& pool)
    : url_(std::move(url)),
      pool_(pool),
      out_(HttpWire::FormatRequest(request, url_)),
      reader_(out_.rfind("HEAD ", 0) == 0),
      head_(out_.rfind("HEAD ", 0) == 0),
      start_(Clock::now()),
      deadline_(Clock::time_point::max()) {
  if (request.timeoutSeconds > 0)
    deadline_ = start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(request.timeoutSeconds));
  // Refused before the pool or the resolver is touched; the transfer is then Done straight from
  // the constructor.
  if (!TransportPolicy::IsLoopbackHost(url_.host)) {
    Fail(TransportPolicy::PlainHttpRefusal("http://" + url_.Authority() + "/"));
    return;
  }
  fd_ = pool_.Take(url_.Authority());
  if (fd_ >= 0) {
    // Marks that the server may have dropped this connection in the meantime, which permits one
    // Retry.
    reused_ = true;
    state_ = State::Sending;
    return;
  }
  Connect();
}

PlainHttpTransfer::~PlainHttpTransfer() { CloseSocket(); }

void PlainHttpTransfer::CloseSocket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

short PlainHttpTransfer::Events() const {
  return state_ == State::Receiving ? POLLIN : POLLOUT;
}

// Copies the loopback addresses out of the resolver's list, which is freed before they are tried.
void PlainHttpTransfer::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(url_.port);
  if (int rc = ::getaddrinfo(url_.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    Fail("could not resolve host " + url_.host + ": " + ::gai_strerror(rc));
    return;
  }
  addresses_.clear();
  for (addrinfo* a = found; a; a = a->ai_next)
    if (IsLoopbackAddress(a->ai_addr)) addresses_.emplace_back(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
  ::freeaddrinfo(found);
  if (addresses_.empty()) {
    Fail("host " + url_.host + " does not resolve to this machine; plain http stays on loopback");
    return;
  }
  if (!TryNextAddress()) Fail("could not connect to " + url_.Authority() + ": " + std::strerror(errno));
}

// Starts a connection to the next address left; false (errno set) when none could be started.
bool PlainHttpTransfer::TryNextAddress() {
  CloseSocket();
  while (!addresses_.empty()) {
    // Taken off the list before the attempt, so each address is tried once at most.
    std::string address = std::move(addresses_.front());
    addresses_.erase(addresses_.begin());
    const auto* sa = reinterpret_cast<const sockaddr*>(address.data());
    fd_ = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) continue;
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A connection usually stays in progress here; Step reads its outcome later. An immediate
    // success takes the same path.
    if (::connect(fd_, sa, static_cast<socklen_t>(address.size())) == 0 || errno == EINPROGRESS) {
      state_ = State::Connecting;
      return true;
    }
    // Closing may overwrite errno, which the caller puts into its message.
    int saved = errno;
    CloseSocket();
    errno = saved;
  }
  return false;
}

// A kept connection the server dropped before answering: once more on a new one.
void PlainHttpTransfer::Retry() {
  // The request is sent again from its first byte and parsed by a fresh reader. Clearing reused_
  // makes a second failure final, and the deadline is not extended.
  CloseSocket();
  reused_ = false;
  sent_ = 0;
  reader_ = HttpReplyReader(head_);
  Connect();
}

void PlainHttpTransfer::Fail(const std::string& why) {
  CloseSocket();
  response_ = HttpResponse{};
  response_.networkError = true;
  response_.error = why;
  state_ = State::Done;
}

bool PlainHttpTransfer::Step() {
  while (state_ != State::Done) {
    if (Clock::now() >= deadline_) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
      Fail("Operation timed out after " + std::to_string(ms) + " milliseconds");
      // Set after Fail, which replaces response_ as a whole.
      response_.timedOut = true;
      break;
    }
    if (state_ == State::Connecting) {
      pollfd p{fd_, POLLOUT, 0};
      // The socket turns ready on success and on failure alike; SO_ERROR tells which. A failed
      // attempt moves on to the next address.
      if (::poll(&p, 1, 0) == 0) return false;
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        if (!TryNextAddress()) Fail("could not connect to " + url_.Authority() + ": " + std::strerror(err));
        continue;
      }
      state_ = State::Sending;
    } else if (state_ == State::Sending) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // could end the process. A partial send advances sent_ and the loop sends the rest.
      ssize_t n = ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        if (errno == EINTR) continue;
        if (reused_) {
          Retry();
          continue;
        }
        Fail(std::string("sending the request failed: ") + std::strerror(errno));
        break;
      }
      sent_ += static_cast<size_t>(n);
      if (sent_ == out_.size()) state_ = State::Receiving;
    } else {
      char buffer[16384];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
      if (n < 0 && errno == EINTR) continue;
      // Only a reused connection that ended before any reply byte is retried; after the first byte
      // the failure is reported.
      if (n <= 0 && reused_ && !reader_.Started()) {
        Retry();
        continue;
      }
      HttpReplyReader::State s;
      if (n < 0) {
        Fail(std::string("receiving the reply failed: ") + std::strerror(errno));
        break;
      }
      s = n == 0 ? reader_.Closed() : reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      if (s == HttpReplyReader::State::Failed) {
        Fail(reader_.error());
        break;
      }
      if (s == HttpReplyReader::State::Done) Finish();
    }
  }
  return true;
}

// Redirects are not followed, only resolved into redirectUrl. A status of 400 or more sets an
// error text but keeps the body.
void PlainHttpTransfer::Finish() {
  response_ = HttpResponse{};
  response_.status = reader_.status();
  response_.body = reader_.body();
  if (response_.status >= 300 && response_.status < 400) {
    const std::string location = reader_.Header("location");
    if (!location.empty()) response_.redirectUrl = HttpUrl::Resolve(url_, location);
  }
  if (response_.status >= 400) response_.error = "HTTP error " + std::to_string(response_.status);
  if (reader_.KeepAlive()) {
    pool_.Give(url_.Authority(), fd_);
    // The pool owns the socket now, so CloseSocket must not find it.
    fd_ = -1;
  }
  CloseSocket();
  state_ = State::Done;
}

}  // namespace bd::engine
