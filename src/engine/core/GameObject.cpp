/*
 * Keeps an object's effective activity in step with its parents and tells components when it
 * flips. A change bumps the shared epoch, which outdates every cached answer, and then a real flip
 * runs down through the active children. Components not yet awake go to the scene's awake queue;
 * the others get OnEnable or OnDisable.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneRevision.h"

namespace bd::engine {

GameObject::GameObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

// Starts at 1 while each object's activeEpoch_ starts at 0, so the first query always works the
// answer out.
std::atomic<uint64_t> GameObject::activityEpoch_{1};

bool GameObject::activeInHierarchy() const {
  // Every phase asks this of every object; remembered until an activity or a parent changes.
  uint64_t epoch = activityEpoch_.load(std::memory_order_relaxed);
  if (activeEpoch_ != epoch) {
    const Transform* p = transform_.parent();
    bool active = activeSelf_ && (!p || p->gameObject()->activeInHierarchy());
    activeInHierarchy_ = active;
    activeEpoch_ = epoch;
  }
  return activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Must be read before activeSelf_ changes, and the epoch must move before the comparison, or the
  // cache would return the old answer. Switching on a child of an inactive parent gives false
  // before and after, so no hook runs.
  bool was = activeInHierarchy();
  if (transform_.watchedInSubtree()) SceneRevision::Bump();
  activeSelf_ = active;
  NoteActivityChange();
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
  // Walks a copy, since the hooks may add, remove or reparent children.
  for (Transform* c : std::vector<Transform*>(transform_.children()))
    if (c->gameObject()->activeSelf_) c->gameObject()->ApplyActive(now);
}

void GameObject::ActivateComponents() {
  scene_->startsPending_ = true;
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
    // Cleared before the hook, so an OnDisable that disables its own component does not get called
    // a second time.
    c->enabledCalled_ = false;
    c->StopAllCoroutines();
    c->OnDisable();
  }
}

void GameObject::AttachComponent(std::shared_ptr<Component> c) {
  c->gameObject_ = this;
  components_.push_back(c);
  scene_->NoteStructureChange();
  // A UI rectangle counts itself in when it wakes; other components matter only on UI.
  if (transform_.watchedInSubtree()) SceneRevision::Bump();
  if (activeInHierarchy()) scene_->QueueAwake(c.get());
}

// Gives the size of the root list, not -1, when this object is not a root.
int GameObject::RootIndex() const {
  auto& r = scene_->roots_;
  auto it = std::find(r.begin(), r.end(), this);
  return static_cast<int>(it - r.begin());
}

}  // namespace bd::engine
