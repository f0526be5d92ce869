#pragma once
#include <cstdint>

namespace bd::engine {

// Frame timing of the running engine (one engine per process).
//
// The clocks are kept in double: a sum of fixed steps (1/60 s as a float) is exact in double for
// years of play, and so is adding a float delay to it, so a wait of a given length ends at the
// same step of a game however long the process ran before that game began.
class Time {
 public:
  static float deltaTime() { return s_.delta; }
  static float unscaledDeltaTime() { return s_.unscaledDelta; }
  static double time() { return s_.time; }  // scaled seconds since start
  static double unscaledTime() { return s_.unscaledTime; }
  static double realtimeSinceStartup() { return s_.unscaledTime; }
  static float timeScale() { return s_.timeScale; }
  static void SetTimeScale(float s) { s_.timeScale = s < 0 ? 0 : s; }
  static int64_t frameCount() { return s_.frameCount; }
  static int targetFrameRate() { return s_.targetFrameRate; }
  static void SetTargetFrameRate(int fps) { s_.targetFrameRate = fps; }
  static float fixedDeltaTime() { return s_.fixedDelta; }
  static void SetFixedDeltaTime(float d) { s_.fixedDelta = d; }
  // Longest scaled step a frame may take, so a stall does not teleport the game.
  static constexpr float kMaxDelta = 1.0f / 3.0f;
  // The game step: the logic of every mode advances by exactly this much game time per step.
  static constexpr float kGameStep = 1.0f / 60.0f;

  // Driven by the engine loop only. A frame of real length `realDelta`, scaled by the time scale.
  static void BeginFrame(float realDelta);
  // One fixed step: `gameDelta` of game time (times the time scale, which the app keeps at 1),
  // standing for `realDelta` of real time.
  static void BeginStep(float gameDelta, float realDelta);
  static void EndFrame() { ++s_.frameCount; }
  static void Reset() { s_ = State{}; }

 private:
  struct State {
    float delta = 0, unscaledDelta = 0, timeScale = 1;
    double time = 0, unscaledTime = 0;
    float fixedDelta = 0.02f;
    int64_t frameCount = 0;
    int targetFrameRate = 60;
  };
  static State s_;
};

}  // namespace bd::engine
