/*
 * Finds an element's rectangle and root canvas, multiplies colour, tint and the fades into one
 * draw colour, and tests points against the rectangle.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

RectTransform* Graphic::rectTransform() const { return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr; }

Canvas* Graphic::canvas() const {
  Canvas* c = gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
  return c ? c->rootCanvas() : nullptr;
}

Color Graphic::EffectiveColor(float groupAlpha) const {
  return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a * fadeAlpha_ * groupAlpha};
}

bool Graphic::HitTest(Vec2 uiWorld) const {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  rt->Sync();
  // The rectangle is in the element's own space, so the point is converted into that space before
  // the test.
  Vec2 local = transform()->InverseTransformPoint(uiWorld);
  return rt->rect().Contains(local);
}

void Graphic::Awake() {
  if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
}

}  // namespace bd::engine
