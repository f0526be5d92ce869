#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace bd::engine {

GameObject::GameObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  OnHierarchyActiveChanged(was);
}

void GameObject::OnHierarchyActiveChanged(bool wasActive) {
  bool now = activeInHierarchy();
  if (now == wasActive || destroyed_) return;
  ApplyActive(now);
}

// Every descendant that is active by itself flips together with this object.
void GameObject::ApplyActive(bool now) {
  if (now) ActivateComponents();
  else DeactivateComponents();
  for (Transform* c : std::vector<Transform*>(transform_.children()))
    if (c->gameObject()->activeSelf_) c->gameObject()->ApplyActive(now);
}

void GameObject::ActivateComponents() {
  for (auto& c : std::vector<std::shared_ptr<Component>>(components_)) {
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      scene_->QueueAwake(c.get());
    } else if (c->enabled_ && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

void GameObject::DeactivateComponents() {
  for (auto& c : std::vector<std::shared_ptr<Component>>(components_)) {
    if (c->destroyed_ || !c->enabledCalled_) continue;
    c->enabledCalled_ = false;
    c->StopAllCoroutines();
    c->OnDisable();
  }
}

void GameObject::AttachComponent(std::shared_ptr<Component> c) {
  c->gameObject_ = this;
  components_.push_back(c);
  if (activeInHierarchy()) scene_->QueueAwake(c.get());
}

int GameObject::RootIndex() const {
  auto& r = scene_->roots_;
  auto it = std::find(r.begin(), r.end(), this);
  return static_cast<int>(it - r.begin());
}

}  // namespace bd::engine
