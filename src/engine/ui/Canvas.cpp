/*
 * Lays out the screen UI: a root canvas is placed over the screen, then fitters size its contents
 * from the leaves up and layout groups arrange them from the top down. UpdateCanvases skips this
 * work while a file-wide snapshot of the layout's inputs still matches; ForceUpdateCanvases runs
 * it regardless and renews the snapshot. Awake marks a root's rectangle as driven by its canvas,
 * and OnDestroy takes that mark back.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneRevision.h"
#include "engine/render/Screen.h"
#include "engine/render/TextMeasurer.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

namespace {

// Children come first because a parent's preferred size may depend on theirs. An inactive child is
// skipped with its whole subtree.
void FitSizes(Transform* t) {
  for (Transform* c : t->children())
    if (c->gameObject()->activeSelf()) FitSizes(c);
  for (auto* f : t->gameObject()->GetComponents<ContentSizeFitter>())
    if (f->enabled()) f->Apply();
}

// Runs the other way round from FitSizes: a group places its children before the recursion reaches
// them, so inner groups work inside their final rectangles.
void Arrange(Transform* t) {
  if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->Sync();
  for (auto* g : t->gameObject()->GetComponents<LayoutGroup>())
    if (g->enabled()) g->Arrange();
  for (Transform* c : t->children())
    if (c->gameObject()->activeSelf()) Arrange(c);
}

// What the last pass that changed nothing saw; while all of it holds, a pass would change nothing.
struct SettledLayout {
  bool valid = false;
  uint64_t revision = 0;
  int screenWidth = 0, screenHeight = 0;
  // Both pointers are compared by address and not followed, so a stale one does no harm.
  const void* engine = nullptr;
  const void* measurer = nullptr;
};
SettledLayout g_settled;
uint64_t g_layoutPasses = 0;

void CollectRootCanvases(Transform* t, std::vector<Canvas*>& out) {
  GameObject* o = t->gameObject();
  if (!o->activeSelf() || o->IsDestroying()) return;
  if (Canvas* c = o->GetComponent<Canvas>()) {
    if (c->enabled()) out.push_back(c);
    return;  // canvases below this one belong to it
  }
  for (Transform* ch : t->children()) CollectRootCanvases(ch, out);
}

}  // namespace

// For the 1080 x 1920 reference on a 540 x 3840 screen, sx is 0.5 and sy is 2: Expand gives 0.5,
// Shrink gives 2, and a match of 0.5 gives 2^0 = 1, where a plain average would give 1.25.
float Canvas::ScaleFactorFor(int w, int h) const {
  // A reference side below 1 counts as 1, which rules out a division by zero.
  float sx = w / std::max(1.0f, referenceResolution_.x), sy = h / std::max(1.0f, referenceResolution_.y);
  switch (matchMode_) {
    case ScaleMode::Expand: return std::min(sx, sy);
    case ScaleMode::Shrink: return std::max(sx, sy);
    case ScaleMode::MatchWidthOrHeight:
      // Blend in log space so that halfway between width and height is a true middle.
      return std::pow(2.0f, Lerp(std::log2(sx), std::log2(sy), match_));
  }
  return sy;
}

float Canvas::scaleFactor() const {
  if (!isRootCanvas()) {
    const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    if (root != this) return root->scaleFactor();
  }
  return ScaleFactorFor(Screen::width(), Screen::height());
}

// With Expand, a 1080 x 2400 screen has scale min(1, 1.25) = 1, so the canvas is 1080 x 2400
// units: the reference area plus 480 units of extra height.
Vec2 Canvas::canvasSize() const {
  float s = ScaleFactorFor(Screen::width(), Screen::height());
  return {Screen::width() / s, Screen::height() / s};
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

// Climbs to the top instead of stopping at the first canvas found, so the outermost one wins.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  return root;
}

RectTransform* Canvas::rectTransform() const { return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr; }

void Canvas::Awake() {
  RectTransform* rt = rectTransform();
  if (!rt) rt = gameObject()->AddComponent<RectTransform>();
  if (isRootCanvas()) {
    if (rt->drivenBy_ != this) {
      rt->drivenBy_ = this;
      SceneRevision::Bump();
    }
    UpdateLayout();
  }
}

void Canvas::OnDestroy() {
  // Clears the mark only if it is this canvas's own, leaving another driver's claim in place.
  if (RectTransform* rt = rectTransform(); rt && rt->drivenBy_ == this) {
    rt->drivenBy_ = nullptr;
    SceneRevision::Bump();
  }
}

// On a nested canvas the placement is skipped and just its own subtree is fitted and arranged.
void Canvas::UpdateLayout() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  if (isRootCanvas()) {
    float s = scaleFactor();
    Transform* t = transform();
    t->SetTurnAndScaleWatched(true);  // set here, so turning or scaling it is undone next frame
    t->SetLocalScale({s, s});
    t->SetLocalRotation(0);
    t->SetPosition({Screen::width() * 0.5f, Screen::height() * 0.5f});
    SceneRevision::Assign(rt->pivot_, Vec2{0.5f, 0.5f});
    // Repeats the claim from Awake for a canvas that became a root later, for example by losing
    // its parent canvas.
    if (rt->drivenBy_ != this) {
      rt->drivenBy_ = this;
      SceneRevision::Bump();
    }
  }
  FitSizes(transform());
  Arrange(transform());
}

void Canvas::ForceUpdateCanvases() {
  if (!Engine::Exists()) return;
  // Taken before the pass, so that a revision raised during it shows up in the comparison below.
  // Taken afterwards, it would match even when the pass had moved something.
  SettledLayout seen{true, SceneRevision::value(), Screen::width(), Screen::height(), &Engine::Get(),
                     &TextMeasurer::Current()};
  ++g_layoutPasses;
  for (Scene* s : Engine::Get().Scenes().Scenes()) {
    std::vector<Canvas*> roots;
    for (GameObject* r : s->RootObjects()) CollectRootCanvases(r->transform(), roots);
    for (Canvas* c : roots) c->UpdateLayout();
  }
  // Settled only if the pass moved nothing: sizes that feed other sizes (a fitted text in a
  // stretched column) may need another pass, as they did when every frame laid out.
  if (SceneRevision::value() == seen.revision) g_settled = seen;
  else g_settled.valid = false;
}

void Canvas::UpdateCanvases() {
  if (!Engine::Exists()) return;
  const SettledLayout& s = g_settled;
  if (s.valid && s.revision == SceneRevision::value() && s.screenWidth == Screen::width() &&
      s.screenHeight == Screen::height() && s.engine == &Engine::Get() && s.measurer == &TextMeasurer::Current())
    return;
  ForceUpdateCanvases();
}

uint64_t Canvas::layoutPasses() { return g_layoutPasses; }

// The flip is its own inverse, so both directions share a formula: on a screen 1920 high, y 100
// becomes 1820 and 1820 becomes 100.
Vec2 Canvas::ScreenToWorld(Vec2 screen) { return {screen.x, Screen::height() - screen.y}; }
Vec2 Canvas::WorldToScreen(Vec2 world) { return {world.x, Screen::height() - world.y}; }

}  // namespace bd::engine
