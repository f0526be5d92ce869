#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/IPointerDownHandler.h"
#include "engine/ui/IPointerUpHandler.h"

namespace bd::engine {

class RectTransform;

// Base of the widgets a player presses (buttons, toggles, text fields): whether it takes input
// (its own flag and every canvas group above it) and the tint of its target graphic: normal,
// pressed while the pointer is down on it, dimmed when not interactable.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  // Interactable, active, and not switched off by a canvas group above.
  bool IsInteractable() const;

  // The graphic that is tinted; the Graphic on the same object unless set.
  Graphic* targetGraphic() const { return target_.get(); }
  void SetTargetGraphic(Graphic* g);
  Color normalColor() const { return normalColor_; }
  void SetNormalColor(Color c) { normalColor_ = c; }
  Color pressedColor() const { return pressedColor_; }
  void SetPressedColor(Color c) { pressedColor_ = c; }
  Color disabledColor() const { return disabledColor_; }
  void SetDisabledColor(Color c) { disabledColor_ = c; }
  bool isPressed() const { return pressed_; }
  RectTransform* rectTransform() const;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  // The event system moved its selection to (or away from) this object.
  virtual void OnSelect() {}
  virtual void OnDeselect() {}

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

 protected:
  void ApplyTint();

 private:
  Handle<Graphic> target_;
  bool targetSet_ = false;
  bool interactable_ = true;
  bool pressed_ = false;
  Color normalColor_{1, 1, 1, 1};
  Color pressedColor_{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor_{0.78f, 0.78f, 0.78f, 0.5f};
};

}  // namespace bd::engine
