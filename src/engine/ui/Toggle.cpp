/*
 * Keeps an on/off value, its check graphic and its group membership in step. Changes of the value
 * go through Set, which consults the group before it shows the graphic and calls the listeners.
 * Enabling the component adds it to the group's list, and disabling or destroying it takes it out
 * again.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ToggleGroup.h"

namespace bd::engine {

void Toggle::SetGraphic(Graphic* g) {
  graphic_ = g ? g->handle<Graphic>() : Handle<Graphic>();
  ShowGraphic();
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (!gameObject()) {
    pendingGroup_ = g;  // before creation: registered once enabled
    return;
  }
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = g ? g->handle<ToggleGroup>() : Handle<ToggleGroup>();
  if (g && isActiveAndEnabled()) g->RegisterToggle(this);
}

void Toggle::Awake() {
  Selectable::Awake();
  // A group given before creation becomes a handle here, so that OnEnable finds it in group_.
  if (pendingGroup_) {
    group_ = pendingGroup_->handle<ToggleGroup>();
    pendingGroup_ = nullptr;
  }
  ShowGraphic();
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group_.get()) g->RegisterToggle(this);
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  isOn_ = on;
  ToggleGroup* g = group_.get();
  // isOn_ already holds the new value, so AnyTogglesOn counts this toggle as off; if no other is
  // on, the change is undone without a call to the listeners.
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    if (isOn_) {
      g->NotifyToggleOn(this, notify);
    } else if (!g->allowSwitchOff() && !g->AnyTogglesOn()) {
      // The last toggle on stays on.
      isOn_ = true;
      return;
    }
  }
  ShowGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!isOn_);
  return true;
}

void Toggle::OnPointerClick(const PointerEventData&) { Click(); }

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic_.get()) g->SetFadeAlpha(isOn_ ? 1.0f : 0.0f);
}

}  // namespace bd::engine
