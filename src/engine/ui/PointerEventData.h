#pragma once
#include "engine/core/Math.h"

namespace bd::engine {

class GameObject;

// What a pointer handler is told. Positions and deltas are screen pixels like Input's
// (origin top-left, y down).
struct PointerEventData {
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;               // movement since the previous drag event
  float scrollDelta = 0;    // wheel steps, positive away from the user
  GameObject* pointerPress = nullptr;  // object that received the press
  GameObject* hit = nullptr;           // topmost object under the pointer
  bool dragging = false;
};

}  // namespace bd::engine
