/*
 * A pass blocks in its constructor until the gate's shared counts admit it, and its destructor
 * gives the place back.
 */
#include "db/LaneGate.h"

namespace bd::server {

LaneGate::Pass::Pass(LaneGate& gate, bool alone) : gate_(gate), alone_(alone) {
  std::unique_lock<std::mutex> lock(gate_.mutex_);
  if (alone_) {
    ++gate_.waitingAlone_;
    gate_.changed_.wait(lock, [this] { return !gate_.alone_ && gate_.sideBySide_ == 0; });
    --gate_.waitingAlone_;
    gate_.alone_ = true;
  } else {
    gate_.changed_.wait(lock, [this] { return !gate_.alone_ && gate_.waitingAlone_ == 0; });
    ++gate_.sideBySide_;
  }
}

LaneGate::Pass::~Pass() {
  {
    std::lock_guard<std::mutex> lock(gate_.mutex_);
    if (alone_) {
      gate_.alone_ = false;
    } else {
      --gate_.sideBySide_;
    }
  }
  // Both kinds wait on one condition; waking a single thread could pick one that still cannot go.
  gate_.changed_.notify_all();
}

}  // namespace bd::server
