/*
 * Runs a state machine over a shared controller that it only reads, while the current state, its
 * clock, the bools and the pending triggers live here. Each LateUpdate first advances the clock,
 * which may raise end events, and then takes at most one transition, so an end listener can set a
 * parameter that the same frame's transition check sees. Play, transitions and the default state
 * all go through Enter, which resets the clock, tells the enter listeners and applies the state's
 * effect.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
// Float time summed frame by frame lands a hair short of a length; this much counts as there.
constexpr float kTimeEpsilon = 1e-4f;
// A long stall raises at most this many loop ends at once.
constexpr int kMaxLoopsPerFrame = 4;
}  // namespace

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  bools_.clear();
  triggers_.clear();
  state_.clear();
  if (!controller_) return;
  bools_ = controller_->bools();
  // A default name the controller has no state for leaves state_ empty, and LateUpdate then does
  // nothing until Play succeeds.
  if (!controller_->defaultState().empty()) Enter(controller_->defaultState(), 0);
}

void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

bool Animator::Play(const std::string& state, float normalizedTime) {
  if (!controller_ || !controller_->FindState(state)) {
    Log::Write(LogLevel::Warning, "animator state not found: " + state + (gameObject() ? " on " + gameObject()->name() : ""));
    return false;
  }
  Enter(state, normalizedTime);
  return true;
}

// A looping state's clock is not wrapped, so the fraction is taken here: 5 s into a 2 s loop is
// 2.5 loops and reads 0.5.
float Animator::normalizedTime() const {
  const AnimatorState* s = controller_ ? controller_->FindState(state_) : nullptr;
  if (!s || s->length <= 0) return 1;
  if (ended_) return 1;
  float n = time_ / s->length;
  return s->loop ? n - std::floor(n) : std::min(1.0f, n);
}

float Animator::GetStateLength(const std::string& name) const {
  const AnimatorState* s = controller_ ? controller_->FindState(name) : nullptr;
  return s ? s->length : 0.0f;
}

int Animator::AddStateEndListener(StateListener fn) {
  // Both listener maps draw ids from one counter, so an id is in only one of them and
  // RemoveListener can erase from both.
  endListeners_[nextListener_] = std::move(fn);
  return nextListener_++;
}

int Animator::AddStateEnterListener(StateListener fn) {
  enterListeners_[nextListener_] = std::move(fn);
  return nextListener_++;
}

void Animator::RemoveListener(int id) {
  endListeners_.erase(id);
  enterListeners_.erase(id);
}

// Shown again, the animator starts over from its default state, as a freshly shown object would.
void Animator::OnEnable() {
  // Pending triggers are dropped, but bools keep their values across hiding and showing.
  triggers_.clear();
  if (controller_ && !controller_->defaultState().empty()) Enter(controller_->defaultState(), 0);
}

void Animator::LateUpdate() {
  if (!controller_ || state_.empty()) return;
  Advance(Time::deltaTime() * speed_);
  TryTransition();
}

void Animator::Enter(const std::string& name, float normalizedTime) {
  const AnimatorState* s = controller_->FindState(name);
  if (!s) return;
  state_ = name;
  ended_ = false;
  // Negative starts count as 0; starting a 2 s state at 0.5 sets the clock to 1 s.
  time_ = std::max(0.0f, normalizedTime) * s->length;
  Raise(enterListeners_, name);
  if (s->effect && gameObject()) s->effect(*gameObject(), this->normalizedTime());
}

void Animator::Advance(float dt) {
  const AnimatorState* s = controller_->FindState(state_);
  if (!s || ended_) return;
  // Kept by value because a listener may enter another state, and the checks below compare against
  // the state this step began in.
  std::string name = state_;
  float before = time_;
  time_ += dt * s->speed;
  // Without a length there is nothing to divide by: a single play ends on its first step, a loop
  // never raises an end.
  if (s->length <= 0) {
    if (!s->loop) {
      ended_ = true;
      Raise(endListeners_, name);
    }
    return;
  }
  if (s->loop) {
    // The tolerance is added on both sides so a boundary counts once. With length 1, going from
    // 0.99 to 1.99995 gives 0 and 2, two ends; the next frame starts from 2 and does not repeat
    // them.
    int loopsBefore = static_cast<int>(std::floor((before + kTimeEpsilon) / s->length));
    int loopsNow = static_cast<int>(std::floor((time_ + kTimeEpsilon) / s->length));
    for (int i = 0; i < std::min(loopsNow - loopsBefore, kMaxLoopsPerFrame) && state_ == name; ++i) Raise(endListeners_, name);
  } else if (time_ + kTimeEpsilon >= s->length) {
    time_ = s->length;
    ended_ = true;
    Raise(endListeners_, name);
  }
  if (state_ == name && s->effect && gameObject()) s->effect(*gameObject(), normalizedTime());
}

bool Animator::TryTransition() {
  // Looked up afresh, since an end listener may have changed the state during Advance.
  const AnimatorState* s = controller_->FindState(state_);
  if (!s) return false;
  // For a loop this keeps growing past 1, so an exit time of 2 opens after two full loops and
  // stays open.
  float progress = s->length > 0 ? (time_ + kTimeEpsilon) / s->length : 1.0f;
  for (const AnimatorTransition& t : controller_->transitions()) {
    // An any-state transition skips its own target, which would otherwise restart each frame while
    // its conditions hold; one that names its source may lead back to itself.
    bool fromHere = t.from.empty() ? t.to != state_ : t.from == state_;
    if (!fromHere || !controller_->FindState(t.to)) continue;
    if (t.hasExitTime && progress < t.exitTime) continue;
    // Stays true for a transition without conditions, which then depends on its exit time alone.
    bool ok = true;
    for (const AnimatorCondition& c : t.conditions) {
      switch (c.mode) {
        case AnimatorCondition::Mode::If: ok = GetBool(c.parameter); break;
        case AnimatorCondition::Mode::IfNot: ok = !GetBool(c.parameter); break;
        case AnimatorCondition::Mode::Trigger: ok = triggers_.count(c.parameter) > 0; break;
      }
      if (!ok) break;
    }
    if (!ok) continue;
    // Triggers are used up only once the whole transition passes, and before Enter, so one set
    // again by an enter listener survives.
    for (const AnimatorCondition& c : t.conditions)
      if (c.mode == AnimatorCondition::Mode::Trigger) triggers_.erase(c.parameter);
    Enter(t.to, 0);
    return true;
  }
  return false;
}

void Animator::Raise(const std::map<int, StateListener>& listeners, const std::string& state) {
  // Copied: a listener may remove itself or others.
  auto copy = listeners;
  for (auto& [id, fn] : copy) fn(state);
}

}  // namespace bd::engine
