#include "admin/LoginLimiter.h"

namespace bd::server {

void LoginLimiter::Forget(std::deque<int64_t>& times, int64_t now) const {
  while (!times.empty() && times.front() <= now - window_) times.pop_front();
}

bool LoginLimiter::Allowed(const std::string& peer, int64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(peer);
  if (it == failures_.end()) return true;
  Forget(it->second, now);
  return static_cast<int>(it->second.size()) < attempts_;
}

void LoginLimiter::Failed(const std::string& peer, int64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Many peers at once: drop those whose failures have all aged out, so the map stays small.
  if (failures_.size() > 4096) {
    for (auto it = failures_.begin(); it != failures_.end();) {
      Forget(it->second, now);
      it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
  }
  std::deque<int64_t>& times = failures_[peer];
  Forget(times, now);
  times.push_back(now);
}

void LoginLimiter::Succeeded(const std::string& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.erase(peer);
}

}  // namespace bd::server
