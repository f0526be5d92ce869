/*
 * Steps tweens through delay, loops and easing, and plays sequences as tweens whose progress is a
 * position on a time line. Advance turns elapsed time into progress within the current loop and
 * hands it to Apply. A Sequence's Apply in turn places each child with Goto, so children follow
 * the parent's clock and their own elapsed time is not used. Begin has to run before the first
 * Apply, which the begun_ flag ensures.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

namespace bd::engine {

bool Tween::GuardAlive() const { return !guarded_ || !guard_.expired(); }

float Tween::EasedProgress(float t01) const {
  // The curve is sampled from 0 to 1 whatever the tween's duration, so keys beyond time 1 are not
  // reached.
  if (curve_) return curve_->Evaluate(t01);
  return Evaluate(ease_, t01);
}

float Tween::TotalLength() const { return loops_ < 0 ? -1.0f : delay_ + duration_ * static_cast<float>(loops_); }

void Tween::Goto(float time, bool fireCallbacks) {
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  float t01 = duration_ > 0 ? std::clamp(time / duration_, 0.0f, 1.0f) : 1.0f;
  Apply(EasedProgress(t01));
  if (fireCallbacks && onUpdate_) onUpdate_();
}

bool Tween::Advance(float dt) {
  if (killed_ || completed_) return false;
  // Tested before the pause, so a paused tween also ends when its target is gone.
  if (!GuardAlive()) {
    killed_ = true;
    return false;
  }
  if (paused_) return true;
  elapsed_ += dt;
  float t = elapsed_ - delay_;
  if (t < 0) return true;
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  bool finished = false;
  float local;
  if (duration_ <= 0) {
    local = 1;
    finished = loops_ >= 0;
  } else {
    float loopIndex = std::floor(t / duration_);
    if (loops_ >= 0 && loopIndex >= static_cast<float>(loops_)) {
      finished = true;
      // Stays on the last loop so that the yoyo test below sees its direction: two yoyo loops end
      // with index 1 and local 0, back at the start.
      loopIndex = static_cast<float>(loops_ - 1);
      local = 1;
    } else {
      // With duration 2 and t = 3.5, the loop index is 1 and local 0.75, which a yoyo turns into
      // 0.25.
      local = (t - loopIndex * duration_) / duration_;
    }
    if (loopType_ == LoopType::Yoyo && static_cast<int64_t>(loopIndex) % 2 == 1) local = 1 - local;
  }
  Apply(EasedProgress(local));
  if (onUpdate_) onUpdate_();
  if (finished) {
    // Set before the callback, so a Complete or Kill(true) made inside it does not run the
    // completion again. The guard is asked once more because the calls above may have destroyed
    // the target.
    completed_ = true;
    if (onComplete_ && GuardAlive()) onComplete_();
    return false;
  }
  return true;
}

void Tween::Complete() {
  if (killed_ || completed_) return;
  if (!GuardAlive()) {
    killed_ = true;
    return;
  }
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  bool yoyoBack = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  Apply(EasedProgress(yoyoBack ? 0.0f : 1.0f));
  completed_ = true;
  if (onComplete_) onComplete_();
}

void Tween::Kill(bool complete) {
  if (killed_) return;
  // Has to come before killed_ is set, since Complete does nothing on a killed tween.
  if (complete) Complete();
  killed_ = true;
  if (onKill_ && GuardAlive()) onKill_();
}

Sequence& Sequence::Append(TweenPtr t) {
  // Remembered for Join. After appending 2 seconds and joining 3, both start at 0 and the next
  // Append starts at 3.
  lastStart_ = duration_;
  return Insert(duration_, std::move(t));
}

Sequence& Sequence::Join(TweenPtr t) { return Insert(lastStart_, std::move(t)); }

Sequence& Sequence::Insert(float at, TweenPtr t) {
  t->inSequence_ = true;
  float len = t->TotalLength();
  // The length is read now, so delay, loops or children set on the tween later do not extend the
  // sequence. An endless tween adds no length.
  duration_ = std::max(duration_, at + std::max(0.0f, len));
  items_.push_back({at, std::move(t), nullptr});
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  duration_ += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) { return InsertCallback(duration_, std::move(fn)); }

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  duration_ = std::max(duration_, at);
  items_.push_back({at, nullptr, std::move(fn)});
  return *this;
}

void Sequence::Begin() {
  for (auto& i : items_) i.fired = false;
  lastTime_ = -1;
}

void Sequence::Apply(float p) {
  float time = p * duration_;
  if (time < lastTime_) {  // a restart loop
    for (auto& i : items_) {
      i.fired = false;
      // Makes Goto call Begin again, so the child captures its start value anew on each restart.
      if (i.tween) i.tween->begun_ = false;
    }
  }
  lastTime_ = time;
  for (auto& i : items_) {
    if (time < i.at) continue;
    if (i.callback) {
      if (!i.fired) {
        i.fired = true;
        i.callback();
      }
      continue;
    }
    Tween& t = *i.tween;
    if (t.killed_ || !t.GuardAlive()) continue;
    float local = time - i.at - t.delay_;
    if (local < 0) continue;
    // An endless child counts as one loop here.
    float len = t.duration_ * static_cast<float>(std::max(1, t.loops_));
    bool done = local >= len;
    float inLoop = t.duration_ > 0 ? std::fmod(std::min(local, len), t.duration_) : 0;
    // At the end fmod gives 0, which would snap the child back to its start. With duration 2 and 3
    // loops, local 5 gives 1, and local 6 has to give 2.
    if (done) inLoop = t.duration_;
    t.Goto(inLoop, true);
    if (done && !i.fired) {
      i.fired = true;
      // Goto does not run completions, so the child's is called here, once per pass.
      if (t.onComplete_) t.onComplete_();
    }
  }
}

}  // namespace bd::engine
