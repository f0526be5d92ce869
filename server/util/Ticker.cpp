/*
 * Runs a callback periodically on one worker thread, which sleeps on a condition variable so that
 * Stop can wake it early.
 */
#include "util/Ticker.h"

namespace bd::server {

void Ticker::Start(std::chrono::milliseconds interval, std::function<void()> tick) {
  Stop();
  stopping_ = false;
  thread_ = std::thread([this, interval, tick = std::move(tick)] {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (wake_.wait_for(lock, interval, [this] { return stopping_; })) return;
      // The lock is released during the tick so that Stop can set the flag meanwhile.
      lock.unlock();
      tick();
      lock.lock();
    }
  });
}

void Ticker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace bd::server
