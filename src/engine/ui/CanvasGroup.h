#pragma once
#include "engine/core/Component.h"

namespace bd::engine {

// Fades and gates a whole UI subtree: alpha multiplies the transparency of every graphic at
// and below this object; interactable off disables every button, toggle and field below;
// blocksRaycasts off lets taps through. A subtree faded to alpha 0 is not hit either.
class CanvasGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
  // When set, groups above this one do not apply.
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

}  // namespace bd::engine
