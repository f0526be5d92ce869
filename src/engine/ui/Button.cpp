/*
 * Sends pointer clicks and calls from code through one interactable check.
 */
#include "engine/ui/Button.h"

namespace bd::engine {

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(const PointerEventData&) { Click(); }

}  // namespace bd::engine
