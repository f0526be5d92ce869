#pragma once

namespace bd::engine {

// The lag accumulator of the fixed-step frame loop: real time goes in, whole game steps come
// out. The time scale changes only how many steps a real second holds; each step is always the
// same stretch of game time. A stall is not caught up beyond a cap per displayed frame.
class StepClock {
 public:
  explicit StepClock(float timeScale = 1, float step = 1.0f / 60.0f);

  // Adds `realSeconds` of real time and returns how many steps are now due (at most
  // maxStepsPerFrame(); the lag beyond that is dropped).
  int Advance(double realSeconds);
  // Real seconds each step of the last Advance stands for (the frame's real time shared out).
  float realPerStep() const { return realPerStep_; }
  int maxStepsPerFrame() const { return maxSteps_; }
  float timeScale() const { return scale_; }
  float step() const { return step_; }

 private:
  float scale_;
  float step_;
  int maxSteps_;
  double lag_ = 0;       // game seconds not yet stepped
  double pendingReal_ = 0;  // real seconds since the last step
  float realPerStep_ = 0;
};

}  // namespace bd::engine
