#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Rect.h"
#include "engine/ui/IBeginDragHandler.h"
#include "engine/ui/IDragHandler.h"
#include "engine/ui/IEndDragHandler.h"
#include "engine/ui/IInitializePotentialDragHandler.h"
#include "engine/ui/IScrollHandler.h"
#include "engine/ui/UIEvent.h"

namespace bd::engine {

class RectTransform;

// A scroll list: its content (usually a column with a layout group and a size fitter) moves
// inside the viewport by dragging and by the wheel, keeps moving a little after a flick, and
// never leaves the viewport: the top of the content stays at or above the top of the viewport
// and its bottom at or below the viewport's bottom (content shorter than the viewport sits at
// the top). The viewport clips what it shows.
class ScrollRect : public Component, public IInitializePotentialDragHandler, public IBeginDragHandler, public IDragHandler,
                   public IEndDragHandler, public IScrollHandler {
 public:
  UIEvent<Vec2> onValueChanged;  // normalized position after every move

  RectTransform* rectTransform() const;
  RectTransform* content() const { return content_.get(); }
  void SetContent(RectTransform* rt);
  // The clipping rectangle; this object's rectangle when unset.
  RectTransform* viewport() const;
  void SetViewport(RectTransform* rt);
  bool vertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; }
  bool horizontal() const { return horizontal_; }
  void SetHorizontal(bool v) { horizontal_ = v; }
  bool inertia() const { return inertia_; }
  void SetInertia(bool v) { inertia_ = v; }
  // Share of the speed kept after one second of coasting.
  float decelerationRate() const { return decelerationRate_; }
  void SetDecelerationRate(float r) { decelerationRate_ = Clamp01(r); }
  // Canvas units per wheel step.
  float scrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }

  // 1 at the top of the content, 0 at the bottom (1 when everything fits).
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  // 0 at the left, 1 at the right.
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }
  bool isDragging() const { return dragging_; }

  // Moves the content by a delta in viewport units, then keeps it in bounds.
  void ScrollBy(Vec2 delta);

  // A press on the list stops it coasting.
  void OnInitializePotentialDrag(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void OnScroll(const PointerEventData& e) override;

  void Awake() override;
  void LateUpdate() override;

 private:
  // Content bounds in viewport-local units and the viewport's own rectangle.
  bool Bounds(Rect& content, Rect& view) const;
  // The move (viewport units) that brings the content back in bounds.
  Vec2 Overshoot() const;
  void MoveContent(Vec2 viewportDelta);
  Vec2 ScreenDeltaToViewport(Vec2 screenDelta) const;
  Vec2 NormalizedPosition() const;

  Handle<RectTransform> content_, viewport_;
  bool vertical_ = true, horizontal_ = false, inertia_ = true, dragging_ = false;
  float decelerationRate_ = 0.135f, scrollSensitivity_ = 60;
  Vec2 velocity_{};
};

}  // namespace bd::engine
