#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneRevision.h"
#include "engine/render/Insets.h"
#include "engine/render/TextAnchor.h"

namespace bd::engine {

class RectTransform;

// Places the active children of its object in a row or a column, in child order, with
// padding and spacing; optionally sizes them across (the group's inner width or height) and
// along (their preferred size). The canvas arranges before drawing whenever something changed.
class LayoutGroup : public Component {
 public:
  const Insets& padding() const { return padding_; }
  void SetPadding(Insets p) { SceneRevision::Assign(padding_, p); }
  float spacing() const { return spacing_; }
  void SetSpacing(float s) { SceneRevision::Assign(spacing_, s); }
  TextAnchor childAlignment() const { return alignment_; }
  void SetChildAlignment(TextAnchor a) { SceneRevision::Assign(alignment_, a); }
  bool controlChildWidth() const { return controlWidth_; }
  void SetControlChildWidth(bool v) { SceneRevision::Assign(controlWidth_, v); }
  bool controlChildHeight() const { return controlHeight_; }
  void SetControlChildHeight(bool v) { SceneRevision::Assign(controlHeight_, v); }

  void Arrange();
  float PreferredWidth() const;
  float PreferredHeight() const;

 protected:
  explicit LayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  std::vector<RectTransform*> Children() const;
  float ChildSize(RectTransform& child, bool horizontal) const;

  bool vertical_;
  Insets padding_{};
  float spacing_ = 0;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool controlWidth_ = false, controlHeight_ = false;
};

}  // namespace bd::engine
