#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace bd::server {

// Calls a function every so often on a thread of its own until stopped (housekeeping that must
// happen even when no request comes to trigger it).
class Ticker {
 public:
  Ticker() = default;
  ~Ticker() { Stop(); }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // `tick` first runs one interval after Start.
  void Start(std::chrono::milliseconds interval, std::function<void()> tick);
  // Waits for a running tick to finish; no tick starts afterwards.
  void Stop();

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace bd::server
