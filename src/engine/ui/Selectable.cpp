/*
 * Tracks whether a widget is pressed and may be used, and turns that into one tint on its target
 * graphic. State changes end in ApplyTint, which works the colour out afresh, with disabled taking
 * precedence over pressed.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

RectTransform* Selectable::rectTransform() const { return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr; }

void Selectable::SetInteractable(bool v) {
  interactable_ = v;
  if (!v) pressed_ = false;
  ApplyTint();
}

bool Selectable::IsInteractable() const {
  if (!interactable_ || !isActiveAndEnabled()) return false;
  for (const Transform* t = transform(); t; t = t->parent()) {
    bool stop = false;
    for (auto* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!g->interactable()) return false;
      // Stops the climb only after the other groups on this same object have had their say.
      if (g->ignoreParentGroups()) stop = true;
    }
    if (stop) break;
  }
  return true;
}

void Selectable::SetTargetGraphic(Graphic* g) {
  // Remembers that a choice was made, so that Awake does not replace a deliberate null with the
  // object's own graphic.
  targetSet_ = true;
  target_ = g ? g->handle<Graphic>() : Handle<Graphic>();
  ApplyTint();
}

void Selectable::Awake() {
  if (!targetSet_ && !target_)
    if (Graphic* g = gameObject()->GetComponent<Graphic>()) target_ = g->handle<Graphic>();
  ApplyTint();
}

void Selectable::ApplyTint() {
  Graphic* g = target_.get();
  if (!g) return;
  g->SetTint(!IsInteractable() ? disabledColor_ : pressed_ ? pressedColor_ : normalColor_);
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

// Colour setters and canvas groups above do not call ApplyTint, so their changes are picked up
// here each frame.
void Selectable::LateUpdate() { ApplyTint(); }

void Selectable::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

}  // namespace bd::engine
