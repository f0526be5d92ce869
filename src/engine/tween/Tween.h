#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"

namespace bd::engine {

enum class LoopType { Restart, Yoyo };

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

// One running animation of a value over time. Built by the helpers of Tweens.h, configured with
// the fluent setters, stepped by the TweenManager. A tween whose guard (its target) is gone stops
// silently: it never calls back into a destroyed target.
class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;

  Tween& SetEase(Ease e) { ease_ = e; curve_.reset(); return *this; }
  Tween& SetEase(AnimationCurve c) { curve_ = std::move(c); return *this; }
  Tween& SetDelay(float d) { delay_ = d; return *this; }
  // loops: -1 for endless.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) { loops_ = loops; loopType_ = type; return *this; }
  Tween& SetUpdate(bool ignoreTimeScale) { unscaled_ = ignoreTimeScale; return *this; }
  Tween& SetTarget(const void* target) { target_ = target; return *this; }
  Tween& SetGuard(std::weak_ptr<const void> guard) { guard_ = std::move(guard); guarded_ = true; return *this; }
  Tween& OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
  Tween& OnUpdate(std::function<void()> fn) { onUpdate_ = std::move(fn); return *this; }
  Tween& OnKill(std::function<void()> fn) { onKill_ = std::move(fn); return *this; }

  // Stops the tween; with complete, it first jumps to its end value and runs its completion.
  void Kill(bool complete = false);
  // Jumps to the end and completes (endless loops end at the end of the current loop).
  void Complete();
  void Pause() { paused_ = true; }
  void Play() { paused_ = false; }

  bool IsActive() const { return !killed_; }
  bool IsComplete() const { return completed_; }
  bool IsPlaying() const { return !killed_ && !paused_ && !completed_; }
  float Duration() const { return duration_; }
  float Elapsed() const { return elapsed_; }
  const void* target() const { return target_; }
  bool unscaled() const { return unscaled_; }
  bool GuardAlive() const;

  // Advances by dt seconds; false once finished or killed.
  bool Advance(float dt);
  // Moves to a local time inside a sequence (no delay, no loops of the parent).
  void Goto(float time, bool fireCallbacks);
  // Total length including delay and loops; negative for endless.
  float TotalLength() const;

 protected:
  explicit Tween(float duration) : duration_(duration) {}
  // Applies eased progress p (0..1) to the target. Called after Begin.
  virtual void Apply(float p) = 0;
  // Captures start values the first time the tween runs (after its delay).
  virtual void Begin() {}
  float EasedProgress(float t01) const;

  friend class Sequence;
  friend class TweenManager;
  float duration_;
  float delay_ = 0;
  float elapsed_ = 0;  // time since start, delay included
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  Ease ease_ = Ease::OutQuad;
  std::optional<AnimationCurve> curve_;
  bool unscaled_ = false;
  const void* target_ = nullptr;
  std::weak_ptr<const void> guard_;
  bool guarded_ = false;
  bool begun_ = false;
  bool killed_ = false;
  bool completed_ = false;
  bool paused_ = false;
  bool inSequence_ = false;
  std::function<void()> onComplete_, onUpdate_, onKill_;
};

// Interpolates between values captured at start through a setter.
template <class T>
class ValueTween : public Tween {
 public:
  ValueTween(std::function<T()> getter, std::function<void(T)> setter, T to, float duration)
      : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), to_(to) {}
  ValueTween& From(T from) { from_ = from; hasFrom_ = true; return *this; }

 protected:
  void Begin() override {
    if (!hasFrom_) from_ = getter_();
  }
  void Apply(float p) override { setter_(from_ + (to_ - from_) * p); }

 private:
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T from_{}, to_{};
  bool hasFrom_ = false;
};

// A time line of tweens, intervals and callbacks.
class Sequence : public Tween {
 public:
  Sequence() : Tween(0) { ease_ = Ease::Linear; }
  Sequence& Append(TweenPtr t);
  Sequence& Join(TweenPtr t);  // starts with the last appended tween
  Sequence& Insert(float at, TweenPtr t);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);

 protected:
  void Apply(float p) override;
  void Begin() override;

 private:
  struct Item {
    float at;
    TweenPtr tween;
    std::function<void()> callback;
    bool fired = false;
  };
  std::vector<Item> items_;
  float lastStart_ = 0;
  float lastTime_ = -1;
};

}  // namespace bd::engine
