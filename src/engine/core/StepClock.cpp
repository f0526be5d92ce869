#include "engine/core/StepClock.h"

#include <algorithm>
#include <cmath>

namespace bd::engine {

StepClock::StepClock(float timeScale, float step)
    : scale_(timeScale > 0 ? timeScale : 1), step_(step > 0 ? step : 1.0f / 60.0f) {
  // Four frames' worth of steps: enough to ride out a short hitch, not enough to spiral.
  maxSteps_ = std::max(4, static_cast<int>(std::ceil(scale_ * 4.0f)));
}

int StepClock::Advance(double realSeconds) {
  if (realSeconds > 0) {
    lag_ += realSeconds * scale_;
    pendingReal_ += realSeconds;
  }
  // A tiny tolerance: frames of exactly one step's length must not alternate 0 and 2 steps.
  int steps = static_cast<int>(std::floor(lag_ / step_ + 1e-6));
  if (steps <= 0) {
    realPerStep_ = 0;
    return 0;
  }
  if (steps > maxSteps_) {
    steps = maxSteps_;
    lag_ = 0;
  } else {
    lag_ = std::max(0.0, lag_ - steps * static_cast<double>(step_));
  }
  realPerStep_ = static_cast<float>(pendingReal_ / steps);
  pendingReal_ = 0;
  return steps;
}

}  // namespace bd::engine
