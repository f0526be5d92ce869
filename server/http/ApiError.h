#pragma once
#include <stdexcept>
#include <string>

namespace bd::server {

// An operation's refusal: becomes a reply with this code and message, never a crash.
class ApiError : public std::runtime_error {
 public:
  ApiError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace bd::server
