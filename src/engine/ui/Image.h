#pragma once
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace bd::engine {

// A picture (or a plain colour when it has none) filling its rectangle: stretched (Simple),
// nine-sliced so rounded corners keep their size (Sliced), or partly shown by fillAmount
// (Filled: left to right, bottom to top, or round like a clock hand).
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  using FillOrigin = int;

  const SpritePtr& sprite() const { return sprite_; }
  void SetSprite(SpritePtr s) { sprite_ = std::move(s); }
  Type type() const { return type_; }
  void SetType(Type t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { fillMethod_ = m; }
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f) { fillAmount_ = Clamp01(f); }
  FillOrigin fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(FillOrigin o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool v) { fillClockwise_ = v; }
  // Simple: fit the picture's aspect inside the rectangle instead of stretching it.
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool v) { preserveAspect_ = v; }
  // Sizes the rectangle to the picture (one picture pixel per canvas unit at 100 per unit).
  void SetNativeSize();

  void Populate(DrawList& list, const DrawContext& ctx) override;

 private:
  void DrawSimple(DrawList& list, const DrawContext& ctx, Rect r, Color c);
  void DrawSliced(DrawList& list, const DrawContext& ctx, Rect r, Color c);
  void DrawFilled(DrawList& list, const DrawContext& ctx, Rect r, Color c);
  void DrawRadial(DrawList& list, const DrawContext& ctx, Rect r, Color c);

  SpritePtr sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  float fillAmount_ = 1;
  FillOrigin fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

}  // namespace bd::engine
