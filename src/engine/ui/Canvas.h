#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bd::engine {

class RectTransform;

// The root of a screen UI: its rectangle covers the screen, scaled so that the reference
// resolution (1080 x 1920) fits (by default the whole reference area stays visible: "expand").
// The canvas object's transform maps canvas units to screen pixels with y up from the
// bottom-left corner, so a UI object's world position is its position in screen pixels.
// Canvases draw over the world, by sortingOrder and then hierarchy order; a canvas below
// another canvas is part of that one.
class Canvas : public Component {
 public:
  enum class ScaleMode { MatchWidthOrHeight, Expand, Shrink };

  Vec2 referenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vec2 r) { referenceResolution_ = r; }
  ScaleMode screenMatchMode() const { return matchMode_; }
  void SetScreenMatchMode(ScaleMode m) { matchMode_ = m; }
  // 0 matches the width, 1 the height (MatchWidthOrHeight only).
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float m) { match_ = Clamp01(m); }
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // Screen pixels per canvas unit for a screen of the given size (the current one by default).
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  float scaleFactor() const;
  // Size of the canvas rectangle in canvas units.
  Vec2 canvasSize() const;
  bool isRootCanvas() const;
  Canvas* rootCanvas();
  RectTransform* rectTransform() const;

  // Places this root canvas over the screen, then sizes and arranges its layout groups.
  void UpdateLayout();
  // Does that for every root canvas of every live scene (before drawing and ray casts).
  static void ForceUpdateCanvases();

  // Input's screen point (top-left origin) to the UI's world (bottom-left origin, y up), and back.
  static Vec2 ScreenToWorld(Vec2 screen);
  static Vec2 WorldToScreen(Vec2 world);

  void Awake() override;
  void OnDestroy() override;

 private:
  Vec2 referenceResolution_{1080, 1920};
  ScaleMode matchMode_ = ScaleMode::Expand;
  float match_ = 0.5f;
  int sortingOrder_ = 0;
};

}  // namespace bd::engine
