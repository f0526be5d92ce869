#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bd::engine {

// Stand-in for a skeletal-animation player: named animations with lengths from data, played
// once or looping in scaled time, with "start", "loopComplete" and "complete" events. Instead of
// bones it can pop the object's scale and fade an alpha that the renderer reads, and it reports
// its progress through a callback.
class SkeletonAnimation : public Component {
 public:
  static constexpr const char* kStart = "start";
  static constexpr const char* kLoopComplete = "loopComplete";
  static constexpr const char* kComplete = "complete";

  enum class Effect { None, Pop, PopFade };
  using Listener = std::function<void(const std::string& type, const std::string& animation)>;

  // Designer data: an animation and its length in seconds.
  void AddAnimation(const std::string& name, float length);
  bool HasAnimation(const std::string& name) const { return lengths_.count(name) > 0; }
  // 0 for an unknown animation.
  float GetAnimationLength(const std::string& name) const;

  // Starts `name` from its beginning (replacing what plays, which then raises nothing). False,
  // with a warning, for an unknown name; what was playing goes on.
  bool Play(const std::string& name, bool loop = false);
  // Stops without raising "complete".
  void Stop();

  bool isPlaying() const { return playing_; }
  bool loop() const { return loop_; }
  const std::string& currentAnimation() const { return current_; }
  // Seconds into the current loop.
  float time() const { return time_; }
  // 0 .. 1 within the current loop; 1 once a single play completed.
  float normalizedTime() const;
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

  Effect effect() const { return effect_; }
  void SetEffect(Effect e) { effect_ = e; }
  // Opacity for the renderer (1 unless the effect fades).
  float alpha() const { return alpha_; }
  // Effects and this callback follow the first loop: meant for one-shot plays.
  // Called every update with the normalised time of the first loop.
  void SetProgressCallback(std::function<void(float)> fn) { progress_ = std::move(fn); }

  int AddEventListener(const std::string& type, Listener fn);
  void RemoveEventListener(int id);

  void LateUpdate() override;

 private:
  void Raise(const char* type);
  void ApplyEffect(float firstLoopProgress);
  void RestoreScale();

  std::map<std::string, float> lengths_;
  std::string current_;
  bool playing_ = false;
  bool loop_ = false;
  bool pendingStart_ = false;
  bool completed_ = false;
  float time_ = 0;
  float played_ = 0;  // seconds since Play, over all loops
  float timeScale_ = 1;
  Effect effect_ = Effect::None;
  float alpha_ = 1;
  bool scaling_ = false;
  Vec2 baseScale_{1, 1};
  std::function<void(float)> progress_;
  struct Entry {
    std::string type;
    Listener fn;
  };
  std::map<int, Entry> listeners_;
  int nextListener_ = 1;
};

}  // namespace bd::engine
