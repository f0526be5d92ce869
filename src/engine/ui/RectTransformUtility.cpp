/*
 * Converts between screen pixels and a rectangle's local units by way of UI world space.
 * Rectangles are synced before their transform is used, so a parent's recent resize is taken into
 * account.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

Vec2 RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vec2 screen) {
  rt.Sync();
  return rt.transform()->InverseTransformPoint(Canvas::ScreenToWorld(screen));
}

// Tested in local units, so a rotated rectangle is judged by its own shape.
bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rt, Vec2 screen) {
  return rt.rect().Contains(ScreenPointToLocalPointInRectangle(rt, screen));
}

Vec2 RectTransformUtility::ScreenCenterOf(const RectTransform& rt) {
  rt.Sync();
  return Canvas::WorldToScreen(rt.transform()->TransformPoint(rt.rect().center()));
}

Vec2 RectTransformUtility::WorldToScreenPoint(Vec2 uiWorld) { return Canvas::WorldToScreen(uiWorld); }

}  // namespace bd::engine
