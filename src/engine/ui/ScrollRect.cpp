/*
 * Moves a content rectangle inside a viewport by drag, wheel, coasting or a normalized position.
 * Bounds puts both rectangles into viewport units, Overshoot derives the correcting move from
 * them, and MoveContent applies a move in the units of the content's parent. User input and the
 * normalized setters go through ScrollBy, which limits the move and reports a changed position.
 * Dragging builds up the velocity that LateUpdate spends after release.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Affine2.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

RectTransform* ScrollRect::rectTransform() const { return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr; }

void ScrollRect::SetContent(RectTransform* rt) { content_ = rt ? rt->handle<RectTransform>() : Handle<RectTransform>(); }

void ScrollRect::SetViewport(RectTransform* rt) { viewport_ = rt ? rt->handle<RectTransform>() : Handle<RectTransform>(); }

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = viewport_.get()) return v;
  return rectTransform();
}

void ScrollRect::Awake() {
  RectTransform* v = viewport();
  // The check keeps an existing mask from being doubled.
  if (v && !v->gameObject()->GetComponent<RectMask2D>()) v->gameObject()->AddComponent<RectMask2D>();
}

// Takes the box around all four corners, so rotated or scaled content is covered too. Returns
// false and leaves both outputs alone when content or viewport is gone.
bool ScrollRect::Bounds(Rect& content, Rect& view) const {
  RectTransform* c = content_.get();
  RectTransform* v = viewport();
  if (!c || !v) return false;
  Vec2 w[4];
  c->GetWorldCorners(w);
  Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (Vec2 p : w) {
    Vec2 l = v->transform()->InverseTransformPoint(p);
    mn = {std::min(mn.x, l.x), std::min(mn.y, l.y)};
    mx = {std::max(mx.x, l.x), std::max(mx.y, l.y)};
  }
  content = Rect::MinMax(mn, mx);
  view = v->rect();
  return true;
}

Vec2 ScrollRect::Overshoot() const {
  Rect c, v;
  if (!Bounds(c, v)) return {};
  Vec2 d{};
  if (vertical_) {
    // Content that fits must be handled first: once aligned at the top, it would match the last
    // case and be pulled to the bottom. For larger content, a top at 80 under a viewport top of
    // 100 gives a move of 20 up.
    if (c.height <= v.height) d.y = v.yMax() - c.yMax();
    else if (c.yMax() < v.yMax()) d.y = v.yMax() - c.yMax();
    else if (c.yMin() > v.yMin()) d.y = v.yMin() - c.yMin();
  }
  if (horizontal_) {
    if (c.width <= v.width) d.x = v.xMin() - c.xMin();
    else if (c.xMin() > v.xMin()) d.x = v.xMin() - c.xMin();
    else if (c.xMax() < v.xMax()) d.x = v.xMax() - c.xMax();
  }
  return d;
}

void ScrollRect::MoveContent(Vec2 delta) {
  RectTransform* c = content_.get();
  RectTransform* v = viewport();
  // A zero move returns early, so content resting in bounds does not have its position rewritten
  // by LateUpdate every frame.
  if (!c || !v || (delta.x == 0 && delta.y == 0)) return;
  Transform* parent = c->transform()->parent();
  // Converting two points and subtracting them cancels the translation and leaves only rotation
  // and scale, as a delta needs.
  Vec2 a = v->transform()->TransformPoint({0, 0}), b = v->transform()->TransformPoint(delta);
  Vec2 local = parent ? parent->InverseTransformPoint(b) - parent->InverseTransformPoint(a) : b - a;
  c->SetAnchoredPosition(c->anchoredPosition() + local);
}

void ScrollRect::ScrollBy(Vec2 delta) {
  if (!vertical_) delta.y = 0;
  if (!horizontal_) delta.x = 0;
  Vec2 before = NormalizedPosition();
  MoveContent(delta);
  MoveContent(Overshoot());
  Vec2 after = NormalizedPosition();
  // Compared after the correction, so pushing against an end raises no event.
  if (!(before == after)) onValueChanged.Invoke(after);
}

Vec2 ScrollRect::ScreenDeltaToViewport(Vec2 screenDelta) const {
  RectTransform* v = viewport();
  if (!v) return {};
  // Screen y grows downwards, the UI's upwards.
  Affine2 inv = Affine2::Of(*v->transform()).Inverse();
  return inv.ApplyVector({screenDelta.x, -screenDelta.y});
}

void ScrollRect::OnInitializePotentialDrag(const PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(const PointerEventData&) {
  dragging_ = true;
  velocity_ = {};
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  if (!dragging_) return;
  Vec2 d = ScreenDeltaToViewport(e.delta);
  if (!vertical_) d.y = 0;
  if (!horizontal_) d.x = 0;
  ScrollBy(d);
  float dt = Time::unscaledDeltaTime();
  // Blends the pointer's speed in gradually: a frame of 0.02 s has weight 0.2, so a drag at 500
  // units per second lifts a velocity of 0 to 100. A zero time step is skipped to avoid dividing
  // by it.
  if (dt > 0) velocity_ = Vec2::Lerp(velocity_, d / dt, std::min(1.0f, dt * 10));
}

void ScrollRect::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(const PointerEventData& e) {
  velocity_ = {};
  // Turning the wheel away from the user moves the content down, towards its top. The wheel drives
  // the horizontal axis only when vertical scrolling is off.
  Vec2 d = vertical_ ? Vec2{0, -e.scrollDelta * scrollSensitivity_} : Vec2{e.scrollDelta * scrollSensitivity_, 0};
  ScrollBy(d);
}

void ScrollRect::LateUpdate() {
  float dt = Time::unscaledDeltaTime();
  // Speeds of 1 unit per second or less on both axes count as standing still.
  if (!dragging_ && inertia_ && (std::fabs(velocity_.x) > 1 || std::fabs(velocity_.y) > 1) && dt > 0) {
    Vec2 before = NormalizedPosition();
    MoveContent(velocity_ * dt);
    Vec2 back = Overshoot();
    // Hitting an end stops the coasting along that axis.
    if (back.x != 0) velocity_.x = 0;
    if (back.y != 0) velocity_.y = 0;
    MoveContent(back);
    // Raising the rate to the elapsed time makes the slowdown independent of the frame rate: at
    // 0.135, half a second keeps about 0.37 of the speed, and two such steps keep 0.135.
    velocity_ = velocity_ * std::pow(decelerationRate_, dt);
    Vec2 after = NormalizedPosition();
    if (!(before == after)) onValueChanged.Invoke(after);
  } else if (!dragging_) {
    // Content that changed size (items added or removed) is brought back in bounds.
    MoveContent(Overshoot());
  }
}

Vec2 ScrollRect::NormalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

float ScrollRect::verticalNormalizedPosition() const {
  Rect c, v;
  if (!Bounds(c, v) || c.height <= v.height) return 1;
  // Divides the part hidden below the viewport by all that is hidden. The early return above
  // guards against a zero or negative divisor.
  return Clamp01((v.yMin() - c.yMin()) / (c.height - v.height));
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
  Rect c, v;
  if (!Bounds(c, v) || c.height <= v.height) return;
  // Inverts the getter: with 500 of content in a 200 high viewport whose bottom is at -100, the
  // value 0.5 puts the content's bottom at -250.
  float target = v.yMin() - Clamp01(value) * (c.height - v.height);
  ScrollBy({0, target - c.yMin()});
}

float ScrollRect::horizontalNormalizedPosition() const {
  Rect c, v;
  if (!Bounds(c, v) || c.width <= v.width) return 0;
  return Clamp01((v.xMin() - c.xMin()) / (c.width - v.width));
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
  Rect c, v;
  if (!Bounds(c, v) || c.width <= v.width) return;
  float target = v.xMin() - Clamp01(value) * (c.width - v.width);
  ScrollBy({target - c.xMin(), 0});
}

}  // namespace bd::engine
