#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd::engine {

class Toggle;

// Keeps at most one of its (enabled) toggles on; with allowSwitchOff unset, one stays on.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff() const { return allowSwitchOff_; }
  void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }

  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Turns every other toggle off (their listeners are called when notify is set).
  void NotifyToggleOn(Toggle* on, bool notify = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  std::vector<Toggle*> toggles() const;
  void SetAllTogglesOff(bool notify = true);

  void Start() override;

 private:
  std::vector<Handle<Toggle>> toggles_;
  bool allowSwitchOff_ = false;
};

}  // namespace bd::engine
