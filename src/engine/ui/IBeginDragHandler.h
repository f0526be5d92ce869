#pragma once
#include "engine/ui/PointerEventData.h"

namespace bd::engine {

// Implemented by a component that wants this event from the EventSystem. The pointer moved past the drag threshold after a press on this object.
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& e) = 0;
};

}  // namespace bd::engine
