#include "engine/tween/TweenManager.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace bd::engine {

TweenPtr TweenManager::Add(TweenPtr t) {
  tweens_.push_back(t);
  return t;
}

int TweenManager::Kill(const void* target, bool complete) {
  int n = 0;
  for (auto& t : std::vector(tweens_))
    if (t->target() == target && t->IsActive() && !t->IsComplete()) {
      t->Kill(complete);
      ++n;
    }
  return n;
}

int TweenManager::ActiveCount() const {
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->IsActive() && !t->IsComplete(); }));
}

bool TweenManager::IsTweening(const void* target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](auto& t) { return t->target() == target && t->IsActive() && !t->IsComplete(); });
}

void TweenManager::Tick() {
  float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  size_t n = tweens_.size();  // tweens added by callbacks start next frame
  // The list owns every tween until the sweep below (a callback may add to it and move its
  // elements, never drop one), so a plain pointer is enough.
  for (size_t i = 0; i < n; ++i) {
    Tween* t = tweens_[i].get();
    if (!t->inSequence_ && t->IsActive() && !t->IsComplete()) t->Advance(t->unscaled() ? unscaled : scaled);
  }
  // A tween placed in a sequence is stepped by its sequence from then on.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](auto& t) { return t->inSequence_ || !t->IsActive() || t->IsComplete(); }),
                tweens_.end());
}

}  // namespace bd::engine
