/*
 * Plays one named animation at a time as a clock against its length, raising events and driving
 * scale, alpha and the progress callback from it. Play only arms the clock; the next LateUpdate
 * raises "start" and then advances. Since listeners may call Play or Stop, the update checks after
 * an event whether its animation is still the one playing before it goes on.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
constexpr float kTimeEpsilon = 1e-4f;
constexpr int kMaxLoopsPerFrame = 4;

// Scale factor of the pop: grows from 0.6 past full size and settles at 1.
float PopScale(float p) {
  if (p < 0.2f) {
    float t = p / 0.2f;
    // Eases out: at p = 0.1, t is 0.5 and the factor is 0.6 + 0.52 * 0.75 = 0.99.
    return 0.6f + (1.12f - 0.6f) * (1 - (1 - t) * (1 - t));
  }
  if (p < 0.35f) return 1.12f + (1.0f - 1.12f) * ((p - 0.2f) / 0.15f);
  return 1;
}
}  // namespace

void SkeletonAnimation::AddAnimation(const std::string& name, float length) { lengths_[name] = std::max(0.0f, length); }

float SkeletonAnimation::GetAnimationLength(const std::string& name) const {
  auto it = lengths_.find(name);
  return it == lengths_.end() ? 0.0f : it->second;
}

bool SkeletonAnimation::Play(const std::string& name, bool loop) {
  if (!HasAnimation(name)) {
    Log::Write(LogLevel::Warning, "skeleton animation not found: " + name + (gameObject() ? " on " + gameObject()->name() : ""));
    return false;
  }
  // Must come before baseScale_ is read below; a restart in mid-pop would otherwise take the
  // popped scale as the normal one.
  RestoreScale();
  current_ = name;
  loop_ = loop;
  playing_ = true;
  // Delaying "start" to the next update lets a listener added right after Play still hear it.
  pendingStart_ = true;
  completed_ = false;
  time_ = 0;
  played_ = 0;
  if (effect_ != Effect::None && transform()) {
    baseScale_ = transform()->localScale();
    scaling_ = true;
  }
  ApplyEffect(0);
  return true;
}

void SkeletonAnimation::Stop() {
  playing_ = false;
  pendingStart_ = false;
  RestoreScale();
}

float SkeletonAnimation::normalizedTime() const {
  if (completed_) return 1;
  float length = GetAnimationLength(current_);
  if (current_.empty() || length <= 0) return 0;
  return std::clamp(time_ / length, 0.0f, 1.0f);
}

int SkeletonAnimation::AddEventListener(const std::string& type, Listener fn) {
  listeners_[nextListener_] = {type, std::move(fn)};
  return nextListener_++;
}

void SkeletonAnimation::RemoveEventListener(int id) { listeners_.erase(id); }

void SkeletonAnimation::LateUpdate() {
  if (!playing_) return;
  std::string name = current_;
  if (pendingStart_) {
    pendingStart_ = false;
    Raise(kStart);
    if (!playing_ || current_ != name) return;
  }
  float length = GetAnimationLength(current_);
  float dt = Time::deltaTime() * timeScale_;
  time_ += dt;
  played_ += dt;
  if (loop_) {
    for (int i = 0; length > 0 && time_ + kTimeEpsilon >= length && i < kMaxLoopsPerFrame; ++i) {
      // The overshoot carries into the next loop, so looping does not drift.
      time_ = std::max(0.0f, time_ - length);
      Raise(kLoopComplete);
      if (!playing_ || current_ != name) return;
    }
    // Drops the loops beyond the cap: with length 1 and 6.5 s on the clock, four events leave 2.5,
    // which becomes 0.5.
    if (length > 0 && time_ >= length) time_ = std::fmod(time_, length);
    // Uses the time since Play rather than the loop time, so the effect stays at its end after the
    // first loop.
    ApplyEffect(length > 0 ? std::min(1.0f, played_ / length) : 1);
    return;
  }
  if (time_ + kTimeEpsilon >= length) {
    time_ = length;
    // The play is finished before "complete" goes out, so a listener can start another animation
    // without it being overwritten here.
    playing_ = false;
    completed_ = true;
    ApplyEffect(1);
    Raise(kComplete);
    return;
  }
  ApplyEffect(length > 0 ? time_ / length : 1);
}

void SkeletonAnimation::Raise(const char* type) {
  std::string animation = current_;
  // Copied first so listeners can add or remove entries; one removed during this event is still
  // called for it.
  std::vector<Listener> fns;
  for (auto& [id, e] : listeners_)
    if (e.type == type) fns.push_back(e.fn);
  for (auto& fn : fns) fn(type, animation);
}

void SkeletonAnimation::ApplyEffect(float p) {
  if (progress_) progress_(p);
  switch (effect_) {
    case Effect::None: alpha_ = 1; break;
    case Effect::Pop: alpha_ = 1; break;
    // Fades in over the first tenth and out over the last fifth: 0.05 and 0.9 both give 0.5.
    case Effect::PopFade: alpha_ = p < 0.1f ? p / 0.1f : (p > 0.8f ? std::max(0.0f, (1 - p) / 0.2f) : 1.0f); break;
  }
  if (scaling_ && transform()) transform()->SetLocalScale(baseScale_ * PopScale(p));
}

void SkeletonAnimation::RestoreScale() {
  if (scaling_ && transform()) transform()->SetLocalScale(baseScale_);
  scaling_ = false;
}

}  // namespace bd::engine
