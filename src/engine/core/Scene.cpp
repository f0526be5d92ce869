#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneRevision.h"

namespace bd::engine {

Scene::Scene(std::string name) : name_(std::move(name)) { SceneRevision::Bump(); }

Scene::~Scene() {
  DestroyAll();
  SceneRevision::Bump();
}

Scene::AwakeScope::~AwakeScope() {
  if (--scene_.awakeDepth_ == 0) scene_.FlushAwake();
}

GameObject* Scene::CreateObject(const std::string& name, Transform* parent) {
  auto obj = std::make_shared<GameObject>(this, name);
  objects_.push_back(obj);
  NoteStructureChange();
  if (parent && parent->watchedInSubtree()) SceneRevision::Bump();
  if (parent) {
    obj->transform_.parent_ = parent;
    parent->children_.push_back(&obj->transform_);
  } else {
    roots_.push_back(obj.get());
  }
  return obj.get();
}

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> out;
  for (GameObject* r : roots_)
    if (!r->transform()->parent() && r->IsAlive()) out.push_back(r);
  return out;
}

GameObject* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (GameObject* r : RootObjects()) {
    if (r->name() != head || !r->activeInHierarchy()) continue;
    if (slash == std::string_view::npos) return r;
    Transform* t = r->transform()->Find(path.substr(slash + 1));
    if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

void Scene::QueueAwake(Component* c) {
  if (c->awoken_) return;
  pendingAwake_.push_back(c->weak_from_this());
  if (awakeDepth_ == 0) FlushAwake();
}

void Scene::FlushAwake() {
  // Awake may create components of its own; those are awoken in the same flush.
  while (!pendingAwake_.empty()) {
    auto batch = std::move(pendingAwake_);
    pendingAwake_.clear();
    for (auto& w : batch) {
      auto c = w.lock();
      if (!c || c->awoken_ || c->destroyed_ || !c->gameObject_->activeInHierarchy()) continue;
      c->awoken_ = true;
      startsPending_ = true;
      c->Awake();
    }
    for (auto& w : batch) {
      auto c = w.lock();
      if (!c || c->destroyed_ || !c->enabled_ || c->enabledCalled_ || !c->gameObject_->activeInHierarchy()) continue;
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

void Scene::RunStarts() {
  if (!startsPending_) return;
  // Starts below may wake, enable or activate more; that sets it again for the next frame.
  startsPending_ = false;
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o->destroyed_ || !o->activeInHierarchy()) continue;
    for (size_t k = 0; k < o->components_.size(); ++k) {
      auto c = o->components_[k];
      if (c->started_ || !c->awoken_ || c->destroyed_ || !c->enabled_) continue;
      c->started_ = true;
      // The update walks hold started components only.
      NoteStructureChange();
      c->Start();
    }
  }
}

// Objects and components created during the pass wait for the next frame (they have not
// started yet).
void Scene::RunPhase(int list, void (Component::*phase)()) {
  std::vector<Component*>& members = phaseLists_[list];
  if (phaseListsStale_[list]) {
    phaseListsStale_[list] = false;
    members.clear();
    for (const auto& o : objects_) {
      if (o->destroyed_) continue;
      for (const auto& c : o->components_)
        if (!c->destroyed_ && c->started_ && !(list == 0 ? c->noUpdate_ : c->noLateUpdate_)) members.push_back(c.get());
    }
  }
  // An object's activity is read when the walk reaches it: a component that deactivates its own
  // object does not stop the ones after it in this pass. Freeing anything empties the list,
  // which ends the walk.
  const GameObject* current = nullptr;
  bool currentLive = false;
  // The list holds started components only (most of a game scene's sit on hidden objects and
  // never start: walking them was most of the walk), and a component's own flags are read
  // before its object's activity.
  for (size_t i = 0; i < members.size(); ++i) {
    Component* c = members[i];
    if (!c->enabled_ || c->destroyed_) continue;
    const GameObject* o = c->gameObject_;
    if (o != current) {
      current = o;
      currentLive = o && o->scene_ == this && !o->destroyed_ && o->activeInHierarchy();
    }
    if (currentLive) (c->*phase)();
  }
}

void Scene::ForgetPhaseLists() {
  for (auto& l : phaseLists_) l.clear();
  NoteStructureChange();
}

void Scene::RunUpdates() { RunPhase(0, &Component::Update); }
void Scene::RunLateUpdates() { RunPhase(1, &Component::LateUpdate); }

void Scene::MarkDestroy(GameObject* obj) {
  if (!obj || obj->destroyPending_ || obj->destroyed_) return;
  obj->destroyPending_ = true;
  if (obj->transform_.watchedInSubtree()) SceneRevision::Bump();
  pendingDestroy_.push_back(obj);
}

void Scene::MarkDestroy(Component* c) {
  if (!c || c->destroyPending_ || c->destroyed_) return;
  c->destroyPending_ = true;
  if (c->gameObject_ && c->gameObject_->transform_.watchedInSubtree()) SceneRevision::Bump();
  pendingDestroyComponents_.push_back(c);
}

void Scene::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  auto keep = c->shared_from_this();
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  c->StopAllCoroutines();
  c->CancelInvoke();
  if (c->awoken_) c->OnDestroy();
  c->destroyed_ = true;
  if (c->gameObject_ && c->gameObject_->transform_.watchedInSubtree()) SceneRevision::Bump();
}

void Scene::DestroyNow(GameObject* obj) {
  if (obj->destroyed_) return;
  auto keep = obj->shared_from_this();
  for (Transform* ch : std::vector<Transform*>(obj->transform_.children())) DestroyNow(ch->gameObject());
  for (auto& c : std::vector<std::shared_ptr<Component>>(obj->components_)) DestroyComponentNow(c.get());
  obj->destroyed_ = true;
  if (obj->transform_.watchedInSubtree()) SceneRevision::Bump();
}

void Scene::FlushDestroyed() {
  if (pendingDestroy_.empty() && pendingDestroyComponents_.empty()) return;
  ForgetPhaseLists();
  // OnDestroy may destroy further objects; keep going until nothing is pending.
  while (!pendingDestroy_.empty() || !pendingDestroyComponents_.empty()) {
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (Component* c : comps) {
      DestroyComponentNow(c);
      auto& v = c->gameObject_->components_;
      v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
    }
    auto objs = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (GameObject* o : objs) {
      DestroyNow(o);
      if (Transform* p = o->transform_.parent()) p->DetachChild(&o->transform_);
      o->transform_.parent_ = nullptr;
      GameObject::NoteActivityChange();
    }
  }
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](GameObject* o) { return o->destroyed_; }), roots_.end());
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }), objects_.end());
}

void Scene::DestroyAll() {
  if (destroyingAll_) return;
  destroyingAll_ = true;
  ForgetPhaseLists();
  for (GameObject* r : std::vector<GameObject*>(roots_))
    if (!r->transform_.parent()) MarkDestroy(r);
  FlushDestroyed();
  objects_.clear();
  roots_.clear();
  // Newest first, as they were made; taken out of the list before any is freed, so a service
  // going away finds neither itself nor one already gone.
  std::vector<ServiceEntry> services = std::move(services_);
  services_.clear();
  while (!services.empty()) services.pop_back();
  destroyingAll_ = false;
}

void* Scene::FindServiceOf(const std::type_info& type) const {
  // The same type's `typeid` is one object within a program; a second pass by name covers a
  // type whose info was emitted twice (a shared library).
  for (const ServiceEntry& e : services_)
    if (e.type == &type) return e.service.get();
  for (const ServiceEntry& e : services_)
    if (*e.type == type) return e.service.get();
  return nullptr;
}

void Scene::MoveRootTo(GameObject* root, Scene& target) {
  if (root->transform_.parent()) root->transform_.SetParent(nullptr, true);
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* o) {
    tree.push_back(o);
    for (Transform* c : o->transform_.children()) collect(c->gameObject());
  };
  collect(root);
  NoteStructureChange();
  target.NoteStructureChange();
  for (GameObject* o : tree) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; });
    if (it == objects_.end()) continue;
    target.objects_.push_back(*it);
    objects_.erase(it);
    o->scene_ = &target;
  }
  roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
  target.roots_.push_back(root);
  target.startsPending_ = true;
  if (root->transform_.watchedInSubtree()) SceneRevision::Bump();
}

void Destroy(GameObject* obj) {
  if (obj) obj->scene()->MarkDestroy(obj);
}

void Destroy(Component* c) {
  if (c && c->gameObject()) c->gameObject()->scene()->MarkDestroy(c);
}

void Destroy(GameObject* obj, float delay) {
  if (!obj) return;
  if (delay <= 0) return Destroy(obj);
  Engine::Get().Tasks().After(obj->handle(), delay, [h = obj->handle()] {
    if (auto* o = h.get()) Destroy(o);
  });
}

}  // namespace bd::engine
