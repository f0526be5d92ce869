#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Affine2.h"

namespace bd::engine {

// An orthographic camera looking at the world from its transform's position (rotation is not
// used). Its view is 2 x orthographicSize world units high and as wide as the screen's aspect.
// Screen points follow Input: pixels from the top-left corner of the screen.
class Camera : public Component {
 public:
  static constexpr float kDefaultOrthographicSize = 5.0f;  // a view 10 units high

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();

  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float halfHeight) { orthographicSize_ = halfHeight > 0 ? halfHeight : kDefaultOrthographicSize; }
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color c) { backgroundColor_ = c; gradient_ = false; }
  // A vertical gradient behind everything; replaces the plain background colour.
  void SetBackgroundGradient(Color top, Color bottom) { backgroundTop_ = top; backgroundColor_ = bottom; gradient_ = true; }
  bool hasBackgroundGradient() const { return gradient_; }
  Color backgroundTop() const { return gradient_ ? backgroundTop_ : backgroundColor_; }
  Color backgroundBottom() const { return backgroundColor_; }

  float aspect() const;
  // Size of the view in world units.
  Vec2 viewSize() const;
  float pixelsPerUnit() const;
  Vec2 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec2 world) const;
  Affine2 WorldToScreenMatrix() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  float orthographicSize_ = kDefaultOrthographicSize;
  Color backgroundColor_ = Color::Hex(0x232B52);
  Color backgroundTop_ = Color::Hex(0x141A33);
  bool gradient_ = true;
};

}  // namespace bd::engine
