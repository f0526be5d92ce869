/*
 * Flattens the UI of the live scenes into one list in draw order. Collect finds the root canvases,
 * sorts them and walks each one, recording its graphics and drawables with the alpha, blocking and
 * clip that apply to them. That state is passed down by value, so a group or mask affects its own
 * subtree and not its siblings. An entry's clip is an index into the same Frame, so the two must
 * be kept together.
 */
#include "engine/ui/CanvasTraversal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/WorldDrawable.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

namespace {

struct State {
  float alpha = 1;
  bool blocks = true;
  int clip = -1;
};

void FindRootCanvases(Transform* t, std::vector<Canvas*>& out) {
  GameObject* o = t->gameObject();
  if (!o->activeSelf() || o->IsDestroying()) return;
  if (Canvas* c = o->GetComponent<Canvas>(); c && c->enabled()) {
    out.push_back(c);
    return;
  }
  for (Transform* ch : t->children()) FindRootCanvases(ch, out);
}

// Takes the minimum and maximum after the y flip, which swaps top and bottom. A rotated rectangle
// yields its upright bounding box, so a rotated mask clips to that box.
Rect ScreenBox(const RectTransform& rt) {
  Vec2 w[4];
  rt.GetWorldCorners(w);
  Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (Vec2 p : w) {
    Vec2 s = Canvas::WorldToScreen(p);
    mn = {std::min(mn.x, s.x), std::min(mn.y, s.y)};
    mx = {std::max(mx.x, s.x), std::max(mx.y, s.y)};
  }
  return Rect::MinMax(mn, mx);
}

// Groups are read in a loop of their own before any entry is made, so a group affects graphics on
// its own object whatever the component order. Nested alphas multiply: 0.5 inside 0.5 gives 0.25,
// while a group that ignores its parents restarts from its own value.
void Walk(Transform* t, Canvas* root, State st, CanvasTraversal::Frame& f) {
  GameObject* o = t->gameObject();
  if (!o->activeSelf() || o->IsDestroying()) return;
  const auto& comps = o->components();
  for (auto& c : comps) {
    if (!c->IsAlive() || !c->enabled()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
      if (g->ignoreParentGroups()) st.alpha = g->alpha(), st.blocks = g->blocksRaycasts();
      else st.alpha *= g->alpha(), st.blocks = st.blocks && g->blocksRaycasts();
    }
  }
  bool masks = false;
  for (auto& c : comps) {
    if (!c->IsAlive() || !c->enabled()) continue;
    CanvasTraversal::Entry e;
    if (auto* g = dynamic_cast<Graphic*>(c.get())) e.graphic = g;
    else if (auto* d = dynamic_cast<WorldDrawable*>(c.get())) e.drawable = d;
    else {
      if (dynamic_cast<RectMask2D*>(c.get())) masks = true;
      continue;
    }
    e.component = c.get();
    e.canvas = root;
    e.alpha = st.alpha;
    e.blocksRaycasts = st.blocks;
    e.clip = st.clip;
    f.entries.push_back(e);
  }
  // Applied after this object's entries were recorded, so a mask clips its children but not the
  // graphics beside it.
  if (masks)
    if (auto* rt = o->GetComponent<RectTransform>()) {
      Rect box = ScreenBox(*rt);
      // Intersecting with the outer clip means a nested mask can shrink the visible area but not
      // widen it.
      if (st.clip >= 0) box = Rect::Intersect(box, f.clips[static_cast<size_t>(st.clip)]);
      f.clips.push_back(box);
      st.clip = static_cast<int>(f.clips.size()) - 1;
    }
  for (Transform* ch : t->children()) Walk(ch, root, st, f);
}

}  // namespace

void CanvasTraversal::Collect(Frame& f) {
  f.entries.clear();
  f.clips.clear();
  f.canvases.clear();
  if (!Engine::Exists()) return;
  for (Scene* s : Engine::Get().Scenes().Scenes())
    for (GameObject* r : s->RootObjects()) FindRootCanvases(r->transform(), f.canvases);
  // Must be stable: canvases with equal sortingOrder keep the scene and hierarchy order in which
  // they were found.
  std::stable_sort(f.canvases.begin(), f.canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  for (Canvas* c : f.canvases) Walk(c->transform(), c, State{}, f);
}

}  // namespace bd::engine
