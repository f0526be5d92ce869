#pragma once
#include <vector>

#include "engine/tween/Tween.h"

namespace bd::engine {

// Steps every running tween once per frame (scaled or unscaled time per tween).
class TweenManager {
 public:
  TweenPtr Add(TweenPtr t);
  // Kills every tween of a target; with complete, they jump to their end first.
  int Kill(const void* target, bool complete = false);
  int ActiveCount() const;
  bool IsTweening(const void* target) const;
  void Tick();
  // Not from a tween's own callback (the engine clears its tweens when it goes).
  void Clear() { tweens_.clear(); }

 private:
  std::vector<TweenPtr> tweens_;
};

}  // namespace bd::engine
