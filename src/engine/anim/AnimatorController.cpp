/*
 * Builds and looks up the data an Animator plays. The Add methods return the controller so calls
 * can be chained, and transitions keep the order they were added in, which is their priority.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

namespace bd::engine {

AnimatorController& AnimatorController::AddState(AnimatorState s) {
  s.length = std::max(0.0f, s.length);
  // This also holds when the name was set beforehand: an earlier SetDefaultState is kept.
  if (defaultState_.empty()) defaultState_ = s.name;
  auto it = std::find_if(states_.begin(), states_.end(), [&](const AnimatorState& x) { return x.name == s.name; });
  // A repeated name replaces the earlier state in place.
  if (it != states_.end()) *it = std::move(s);
  else states_.push_back(std::move(s));
  return *this;
}

AnimatorController& AnimatorController::AddTransition(AnimatorTransition t) {
  transitions_.push_back(std::move(t));
  return *this;
}

AnimatorController& AnimatorController::AddBool(const std::string& name, bool initial) {
  bools_[name] = initial;
  return *this;
}

AnimatorController& AnimatorController::AddTrigger(const std::string& name) {
  if (!IsTrigger(name)) triggers_.push_back(name);
  return *this;
}

AnimatorController& AnimatorController::SetDefaultState(const std::string& name) {
  defaultState_ = name;
  return *this;
}

// The pointer goes into the vector, so a later AddState can invalidate it.
const AnimatorState* AnimatorController::FindState(const std::string& name) const {
  for (const AnimatorState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool AnimatorController::IsTrigger(const std::string& name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

}  // namespace bd::engine
