#pragma once
#include "engine/ui/PointerEventData.h"

namespace bd::engine {

// Implemented by a component that wants this event from the EventSystem. The pointer that went down on this object came up (anywhere).
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& e) = 0;
};

}  // namespace bd::engine
