#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/GameObject.h"

namespace bd::engine {

// The objects of one loaded scene plus per-scene services (the physics world, the canvas, ...).
class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }

  GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
  // Root objects in order.
  std::vector<GameObject*> RootObjects() const;
  const std::vector<std::shared_ptr<GameObject>>& Objects() const { return objects_; }
  // By path from a root ("Canvas/Panel"); only active objects, like the engine's global find.
  GameObject* Find(std::string_view path) const;
  template <class T>
  T* FindObjectOfType() const {
    for (auto& o : objects_)
      if (o->IsAlive() && o->activeInHierarchy())
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
  }

  // Defers Awake of components created inside the scope until it closes, so that a template
  // recipe or a scene builder can set every designer value first.
  class AwakeScope {
   public:
    explicit AwakeScope(Scene& s) : scene_(s) { ++scene_.awakeDepth_; }
    ~AwakeScope();
    AwakeScope(const AwakeScope&) = delete;
    AwakeScope& operator=(const AwakeScope&) = delete;
   private:
    Scene& scene_;
  };

  // Per-scene services keyed by type; created on first use. Found on every step (the physics
  // world), so a look-up is a short scan of a handful of entries, not a hash of the type's name.
  template <class T>
  T& Service() {
    if (T* found = FindService<T>()) return *found;
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    services_.push_back({&typeid(T), std::move(made)});
    return ref;
  }
  template <class T>
  T* FindService() const {
    return static_cast<T*>(FindServiceOf(typeid(T)));
  }

  // Frame phases, driven by the engine loop.
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void FlushDestroyed();
  void DestroyAll();

  void MarkDestroy(GameObject* obj);
  void MarkDestroy(Component* c);

  // Components came, went or changed scene, or one turned out to have no Update or LateUpdate:
  // the lists the frame phases walk are made again before the next walk.
  void NoteStructureChange() { phaseListsStale_[0] = phaseListsStale_[1] = true; }

  // Moves an object tree from this scene into another (used for objects that survive loads).
  void MoveRootTo(GameObject* root, Scene& target);

 private:
  friend class GameObject;
  friend class Component;
  // Calls `phase` (list 0: Update, 1: LateUpdate) on every started, enabled component of the
  // active objects, in the order of the objects and of their components.
  void RunPhase(int list, void (Component::*phase)());
  void ForgetPhaseLists();
  void QueueAwake(Component* c);
  void FlushAwake();
  void DestroyNow(GameObject* obj);
  void DestroyComponentNow(Component* c);

  std::string name_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<std::weak_ptr<Component>> pendingAwake_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingDestroyComponents_;
  struct ServiceEntry {
    const std::type_info* type;
    std::shared_ptr<void> service;
  };
  void* FindServiceOf(const std::type_info& type) const;

  std::vector<ServiceEntry> services_;  // in order of creation
  int awakeDepth_ = 0;
  bool destroyingAll_ = false;
  // Something may be waiting for its Start (woken, enabled or activated since the last look);
  // while false, RunStarts has nothing to find and skips its walk.
  bool startsPending_ = true;
  // The components that may have an Update (0) or a LateUpdate (1), in walking order; most of a
  // scene's components have neither, and a walk of only these is what a frame pays for. Emptied
  // before anything is freed, so an entry is always a live component.
  std::vector<Component*> phaseLists_[2];
  bool phaseListsStale_[2] = {true, true};
};

// Destroys at the end of the frame.
void Destroy(GameObject* obj);
void Destroy(Component* c);
void Destroy(GameObject* obj, float delay);

}  // namespace bd::engine
