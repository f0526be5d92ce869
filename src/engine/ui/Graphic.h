#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Affine2.h"
#include "engine/render/DrawList.h"

namespace bd::engine {

class Canvas;
class RectTransform;

// Base of the UI elements that draw (images, texts): a colour, whether taps hit it, and the
// tint and fade that buttons and toggles apply on top of the colour. Needs a RectTransform on
// its object (added at creation when missing).
class Graphic : public Component {
 public:
  struct DrawContext {
    Affine2 localToScreen;   // this element's local canvas units to screen pixels (y down)
    float canvasScale = 1;   // screen pixels per canvas unit of the root canvas
    float alpha = 1;         // canvas-group alpha above this element
  };

  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  float alpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = Clamp01(a); }
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }
  // Multiplied into the colour by selectables (pressed, disabled).
  Color tint() const { return tint_; }
  void SetTint(Color c) { tint_ = c; }
  // An extra alpha factor (a toggle's check mark off is 0).
  float fadeAlpha() const { return fadeAlpha_; }
  void SetFadeAlpha(float a) { fadeAlpha_ = Clamp01(a); }

  RectTransform* rectTransform() const;
  // The root canvas above this element, or null.
  Canvas* canvas() const;
  // colour x tint, with fade and group alpha applied.
  Color EffectiveColor(float groupAlpha) const;

  // Whether a point of the UI world (screen pixels, y up) lies on this element's rectangle.
  virtual bool HitTest(Vec2 uiWorld) const;
  virtual void Populate(DrawList& list, const DrawContext& ctx) = 0;

  void Awake() override;

 private:
  Color color_{1, 1, 1, 1};
  Color tint_{1, 1, 1, 1};
  float fadeAlpha_ = 1;
  bool raycastTarget_ = true;
};

}  // namespace bd::engine
