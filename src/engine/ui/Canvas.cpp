#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

namespace {

void FitSizes(Transform* t) {
  for (Transform* c : t->children())
    if (c->gameObject()->activeSelf()) FitSizes(c);
  for (auto* f : t->gameObject()->GetComponents<ContentSizeFitter>())
    if (f->enabled()) f->Apply();
}

void Arrange(Transform* t) {
  if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->Sync();
  for (auto* g : t->gameObject()->GetComponents<LayoutGroup>())
    if (g->enabled()) g->Arrange();
  for (Transform* c : t->children())
    if (c->gameObject()->activeSelf()) Arrange(c);
}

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

float Canvas::ScaleFactorFor(int w, int h) const {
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

Vec2 Canvas::canvasSize() const {
  float s = ScaleFactorFor(Screen::width(), Screen::height());
  return {Screen::width() / s, Screen::height() / s};
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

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
    rt->drivenBy_ = this;
    UpdateLayout();
  }
}

void Canvas::OnDestroy() {
  if (RectTransform* rt = rectTransform(); rt && rt->drivenBy_ == this) rt->drivenBy_ = nullptr;
}

void Canvas::UpdateLayout() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  if (isRootCanvas()) {
    float s = scaleFactor();
    Transform* t = transform();
    t->SetLocalScale({s, s});
    t->SetLocalRotation(0);
    t->SetPosition({Screen::width() * 0.5f, Screen::height() * 0.5f});
    rt->pivot_ = {0.5f, 0.5f};
    rt->drivenBy_ = this;
  }
  FitSizes(transform());
  Arrange(transform());
}

void Canvas::ForceUpdateCanvases() {
  if (!Engine::Exists()) return;
  for (Scene* s : Engine::Get().Scenes().Scenes()) {
    std::vector<Canvas*> roots;
    for (GameObject* r : s->RootObjects()) CollectRootCanvases(r->transform(), roots);
    for (Canvas* c : roots) c->UpdateLayout();
  }
}

Vec2 Canvas::ScreenToWorld(Vec2 screen) { return {screen.x, Screen::height() - screen.y}; }
Vec2 Canvas::WorldToScreen(Vec2 world) { return {world.x, Screen::height() - world.y}; }

}  // namespace bd::engine
