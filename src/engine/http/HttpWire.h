#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpUrl.h"

namespace bd::engine {

// HTTP/1.1 on the wire, for our own plain-http client: the request's bytes, and a reader that
// takes a reply in pieces as they arrive.
class HttpWire {
 public:
  // The request line, Host, the caller's headers (an empty value is sent as "Name:"), and
  // Content-Length whenever a body may follow; the method upper-cased.
  static std::string FormatRequest(const HttpRequest& request, const HttpUrl& url);
};

class HttpReplyReader {
 public:
  enum class State { Reading, Done, Failed };

  // Limits against a server that never stops: the head and the body.
  static constexpr size_t kMaxHead = 64 * 1024;
  static constexpr size_t kMaxBody = 64u * 1024 * 1024;

  explicit HttpReplyReader(bool headRequest = false) : head_(headRequest) {}

  // Takes the next bytes of the connection; returns the state after them.
  State Feed(std::string_view bytes);
  // The connection was closed by the server: a reply whose body runs to the close ends here.
  State Closed();

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  bool Started() const { return started_; }
  int status() const { return status_; }
  const std::string& body() const { return body_; }
  // The first value of a header, by name in any case; empty when absent.
  std::string Header(std::string_view name) const;
  // Whether the connection may carry another request after this reply.
  bool KeepAlive() const { return state_ == State::Done && keepAlive_ && framed_ && buffer_.empty(); }

 private:
  enum class Part { Head, Fixed, ChunkSize, ChunkData, ChunkDataEnd, Trailer, ToClose };
  State Fail(std::string why);
  State ReadHead();
  bool ReadLine(std::string& line);

  bool head_;
  State state_ = State::Reading;
  Part part_ = Part::Head;
  std::string buffer_;  // bytes not consumed yet
  std::string error_;
  bool started_ = false;
  int status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  size_t left_ = 0;  // of the fixed body or the current chunk
  bool keepAlive_ = true;
  bool framed_ = true;  // false when the body runs to the close
};

}  // namespace bd::engine
