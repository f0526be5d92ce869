#pragma once
#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace bd::engine {

// A pressable button: a tap (press and release on it) calls onClick while it is interactable.
class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;

  // Presses the button as a tap would (tests, the bot, keyboard shortcuts); false, and
  // nothing happens, when it is not interactable.
  bool Click();
  void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace bd::engine
