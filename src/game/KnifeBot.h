#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/EngineSystem.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace bd::engine {
class Engine;
}

namespace bd {

class Circle;
class GamePlayManager;
class Knife;

// A built-in player of the knife game. Each frame it reads the wheel: its angle, its rotation
// program and its occupied arcs; it predicts where a knife thrown now would land (the knife's
// travel time, learnt from its own throws, run through the wheel's program) and taps when that
// angle is free. With probability 1 - skill a throw is not aimed and goes at a random moment.
class KnifeBot : public engine::EngineSystem {
 public:
  struct Settings {
    float skill = 0.9f;    // chance of a well-timed throw, 0..1
    uint64_t seed = 0;     // its own random choices; 0: a fresh seed
    // Clearance kept from a stuck knife's centre (degrees) and from a bomb's centre.
    float knifeClearance = 10.0f;
    float bombClearance = 16.0f;
    // A player who games the score instead of playing: waits this long into a game before the
    // first throw and, once a knife has landed, aims at the stuck knives until the game ends.
    float holdSeconds = 0;
    bool throwIntoKnives = false;
  };

  explicit KnifeBot(Settings settings);
  static std::shared_ptr<KnifeBot> Install(engine::Engine& engine, Settings settings);

  void PreUpdate(engine::Scene& scene) override;

  // Where a knife thrown now lands on `wheel`, in the wheel's own angles, `leadSeconds` ahead.
  static float PredictLandingAngle(const Circle& wheel, float leadSeconds, float frameStep = 0);
  // Whether a landing at `angle` (wheel angles) keeps the clearances from every stuck knife and
  // bomb of the wheel.
  static bool IsFree(const Circle& wheel, float angle, float knifeClearance, float bombClearance);

  // The learnt time from a tap to the knife's landing, in frames.
  float leadFrames() const { return leadFrames_; }
  int aimedThrows() const { return aimed_; }
  // The landing angle the last aimed throw was meant for.
  float lastAim() const { return lastAim_; }
  int blindThrows() const { return blind_; }

 private:
  enum class Plan { None, Aim, Blind };
  float Uniform();
  void Tap();

  Settings settings_;
  uint64_t rng_;
  Plan plan_ = Plan::None;
  float blindWait_ = 0;
  float waited_ = 0;
  float leadFrames_ = -1;  // unknown until the first landing
  engine::Handle<Knife> tracked_;
  const Circle* wheelSeen_ = nullptr;
  float wheelAge_ = 0;
  int64_t throwFrame_ = -1;
  const GamePlayManager* gameSeen_ = nullptr;
  float gameAge_ = 0;
  bool landedOne_ = false;
  bool releaseNext_ = false;
  int aimed_ = 0, blind_ = 0;
  float lastAim_ = 0;
};

}  // namespace bd
