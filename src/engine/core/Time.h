#pragma once
#include <cstdint>

namespace bd::engine {

// Frame timing of the running engine (one engine per process).
class Time {
 public:
  static float deltaTime() { return s_.delta; }
  static float unscaledDeltaTime() { return s_.unscaledDelta; }
  static float time() { return s_.time; }  // scaled seconds since start
  static float unscaledTime() { return s_.unscaledTime; }
  static float realtimeSinceStartup() { return s_.unscaledTime; }
  static float timeScale() { return s_.timeScale; }
  static void SetTimeScale(float s) { s_.timeScale = s < 0 ? 0 : s; }
  static int64_t frameCount() { return s_.frameCount; }
  static int targetFrameRate() { return s_.targetFrameRate; }
  static void SetTargetFrameRate(int fps) { s_.targetFrameRate = fps; }
  static float fixedDeltaTime() { return s_.fixedDelta; }
  static void SetFixedDeltaTime(float d) { s_.fixedDelta = d; }
  // Longest scaled step a frame may take, so a stall does not teleport the game.
  static constexpr float kMaxDelta = 1.0f / 3.0f;

  // Driven by the engine loop only.
  static void BeginFrame(float realDelta);
  static void EndFrame() { ++s_.frameCount; }
  static void Reset() { s_ = State{}; }

 private:
  struct State {
    float delta = 0, unscaledDelta = 0, time = 0, unscaledTime = 0, timeScale = 1;
    float fixedDelta = 0.02f;
    int64_t frameCount = 0;
    int targetFrameRate = 60;
  };
  static State s_;
};

}  // namespace bd::engine
