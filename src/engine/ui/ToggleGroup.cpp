/*
 * Holds the registered toggles by handle and keeps the one-on rule by calling back into
 * Toggle::Set. A toggle that turns on calls NotifyToggleOn to switch off the others; one that
 * turns off asks AnyTogglesOn whether it was the last.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace bd::engine {

void ToggleGroup::RegisterToggle(Toggle* t) {
  if (!t) return;
  for (auto& h : toggles_)
    if (h.get() == t) return;
  toggles_.push_back(t->handle<Toggle>());
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  // Also drops handles whose toggle is gone.
  std::erase_if(toggles_, [t](const Handle<Toggle>& h) { return !h || h.get() == t; });
}

std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> out;
  for (auto& h : toggles_)
    if (Toggle* t = h.get()) out.push_back(t);
  return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
  // toggles() returns a copy, so a listener that registers or unregisters toggles does not disturb
  // this loop.
  for (Toggle* t : toggles())
    if (t != on && t->isOn()) t->Set(false, notify);
}

bool ToggleGroup::AnyTogglesOn() const {
  for (Toggle* t : toggles())
    if (t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles())
    if (t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool saved = allowSwitchOff_;
  // Without this the last toggle on would refuse to go off.
  allowSwitchOff_ = true;
  for (Toggle* t : toggles()) t->Set(false, notify);
  allowSwitchOff_ = saved;
}

void ToggleGroup::Start() {
  // More than one toggle on (as authored): keep the first.
  auto on = ActiveToggles();
  for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
  if (on.size() > 1) on[0]->ShowGraphic();
}

}  // namespace bd::engine
