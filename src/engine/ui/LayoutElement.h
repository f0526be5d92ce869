#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneRevision.h"

namespace bd::engine {

// Sizes a child of a layout group asks for, or leaves it out of the layout. Negative: unset.
class LayoutElement : public Component {
 public:
  bool ignoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool v) { SceneRevision::Assign(ignoreLayout_, v); }
  float preferredWidth() const { return preferredWidth_; }
  void SetPreferredWidth(float v) { SceneRevision::Assign(preferredWidth_, v); }
  float preferredHeight() const { return preferredHeight_; }
  void SetPreferredHeight(float v) { SceneRevision::Assign(preferredHeight_, v); }
  float minWidth() const { return minWidth_; }
  void SetMinWidth(float v) { SceneRevision::Assign(minWidth_, v); }
  float minHeight() const { return minHeight_; }
  void SetMinHeight(float v) { SceneRevision::Assign(minHeight_, v); }

 private:
  bool ignoreLayout_ = false;
  float preferredWidth_ = -1, preferredHeight_ = -1, minWidth_ = -1, minHeight_ = -1;
};

}  // namespace bd::engine
