#pragma once
#include "engine/ui/PointerEventData.h"

namespace bd::engine {

// Implemented by a component that wants this event from the EventSystem. Press and release on this same object.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& e) = 0;
};

}  // namespace bd::engine
