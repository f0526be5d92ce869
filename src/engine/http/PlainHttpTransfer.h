#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"
#include "engine/http/HttpUrl.h"
#include "engine/http/HttpWire.h"

namespace bd::engine {

// Idle keep-alive connections of our plain-http client, by "host:port". Owns their sockets.
class PlainHttpPool {
 public:
  PlainHttpPool() = default;
  ~PlainHttpPool();
  PlainHttpPool(const PlainHttpPool&) = delete;
  PlainHttpPool& operator=(const PlainHttpPool&) = delete;

  // A kept connection the server has not closed meanwhile, or -1.
  int Take(const std::string& authority);
  void Give(const std::string& authority, int fd);

 private:
  static constexpr size_t kMaxIdle = 8;
  std::multimap<std::string, int> idle_;
};

// One exchange over plain http on a non-blocking socket (this machine only: the host must be
// loopback and so must every address it resolves to). Driven by Step; never blocks.
class PlainHttpTransfer {
 public:
  using Clock = std::chrono::steady_clock;

  PlainHttpTransfer(const HttpRequest& request, HttpUrl url, PlainHttpPool& pool);
  ~PlainHttpTransfer();  // a socket in the middle of an exchange is closed, not kept
  PlainHttpTransfer(const PlainHttpTransfer&) = delete;
  PlainHttpTransfer& operator=(const PlainHttpTransfer&) = delete;

  // Moves the exchange along as far as the socket allows; true once it has ended (then the
  // response is final and the connection is back in the pool or closed).
  bool Step();
  bool Done() const { return state_ == State::Done; }
  const HttpResponse& Response() const { return response_; }

  // What to wait for: the socket and POLLIN or POLLOUT; fd -1 when nothing (done).
  int Fd() const { return state_ == State::Done ? -1 : fd_; }
  short Events() const;
  // When the exchange times out; Clock::time_point::max() when never.
  Clock::time_point Deadline() const { return deadline_; }

 private:
  enum class State { Connecting, Sending, Receiving, Done };
  void Connect();
  bool TryNextAddress();
  void Retry();
  void Fail(const std::string& why);
  void Finish();
  void CloseSocket();

  HttpUrl url_;
  PlainHttpPool& pool_;
  std::string out_;
  size_t sent_ = 0;
  HttpReplyReader reader_;
  bool head_;
  State state_ = State::Connecting;
  int fd_ = -1;
  bool reused_ = false;
  std::vector<std::string> addresses_;  // resolved sockaddr bytes still to try
  Clock::time_point start_;
  Clock::time_point deadline_;
  HttpResponse response_;
};

}  // namespace bd::engine
