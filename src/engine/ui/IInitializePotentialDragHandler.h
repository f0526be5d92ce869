#pragma once
#include "engine/ui/PointerEventData.h"

namespace bd::engine {

// Implemented by a component that wants to know when a press lands on it or its children and
// might turn into its drag (a scroll list stops coasting under the finger).
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(const PointerEventData& e) = 0;
};

}  // namespace bd::engine
