#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace bd::server {

// Failed operator log-ins per peer address: after `attempts` failures within `windowSeconds` the
// peer is refused without a password check until the oldest failure leaves the window.
class LoginLimiter {
 public:
  LoginLimiter(int attempts, int64_t windowSeconds) : attempts_(attempts), window_(windowSeconds) {}
  bool Allowed(const std::string& peer, int64_t now);
  void Failed(const std::string& peer, int64_t now);
  void Succeeded(const std::string& peer);

 private:
  void Forget(std::deque<int64_t>& times, int64_t now) const;

  const int attempts_;
  const int64_t window_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<int64_t>> failures_;
};

}  // namespace bd::server
