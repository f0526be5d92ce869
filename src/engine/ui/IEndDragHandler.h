#pragma once
#include "engine/ui/PointerEventData.h"

namespace bd::engine {

// Implemented by a component that wants this event from the EventSystem. The drag ended (the pointer came up).
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(const PointerEventData& e) = 0;
};

}  // namespace bd::engine
