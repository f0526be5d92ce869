#pragma once
#include <condition_variable>
#include <mutex>

namespace bd::server {

// Lets the transactions of one instance's lanes run side by side, or one of them alone: a job
// that keeps meeting conflicts runs its next attempt while no other transaction of the instance
// is open, so nothing of its own instance can make it fail again. A pass asked for alone goes
// before passes asked for after it, so steady traffic never starves it.
class LaneGate {
 public:
  class Pass {
   public:
    Pass(LaneGate& gate, bool alone);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    LaneGate& gate_;
    bool alone_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int sideBySide_ = 0;
  int waitingAlone_ = 0;
  bool alone_ = false;
};

}  // namespace bd::server
