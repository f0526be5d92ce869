#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd {

// A callback after a delay of game time, run by a scene component: when the component's object
// is destroyed or deactivated first, the callback is never called.
class Timer {
 public:
  static void Schedule(engine::Component* behaviour, float delay, std::function<void()> task);

  // The component given to the last Schedule call (absent once it is destroyed).
  static engine::Handle<engine::Component> behaviour;
};

}  // namespace bd
