#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/SceneRevision.h"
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
  void SetReferenceResolution(Vec2 r) { SceneRevision::Assign(referenceResolution_, r); }
  ScaleMode screenMatchMode() const { return matchMode_; }
  void SetScreenMatchMode(ScaleMode m) { SceneRevision::Assign(matchMode_, m); }
  // 0 matches the width, 1 the height (MatchWidthOrHeight only).
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float m) { SceneRevision::Assign(match_, Clamp01(m)); }
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { SceneRevision::Assign(sortingOrder_, order); }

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
  // Does that for every root canvas of every live scene, now.
  static void ForceUpdateCanvases();
  // The same before ray casts and each frame's input: skipped while nothing layout reads (the
  // hierarchy, UI values, watched poses, the screen size, the text measurer) changed since a
  // pass that itself changed nothing. A pass that moved something runs again next time, so
  // layouts that settle over several passes still settle.
  static void UpdateCanvases();
  // How many layout passes over all canvases ran so far (forced or not); for profiling.
  static uint64_t layoutPasses();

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
