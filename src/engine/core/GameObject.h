/*
 * Defines the scene node that joins a transform to its components and offers typed lookups over
 * them. Lookups match by dynamic_cast, so asking for a base class also finds derived components;
 * they skip destroyed ones and return raw pointers that the object's shared_ptr list keeps alive.
 * Searches over children go through the transforms, and the activity they test is cached per
 * object.
 */
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace bd::engine {

class Scene;

// A named node of a scene with a transform and components. Created through Scene::CreateObject;
// destroyed through Destroy at the end of the frame.
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }

  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  bool IsAlive() const { return !destroyed_; }
  bool IsDestroying() const { return destroyPending_ || destroyed_; }

  // Adds a component; `init` sets its designer values before its Awake runs.
  template <class T, class Init = std::nullptr_t>
  T* AddComponent(Init init = nullptr) {
    // Here `init` runs before the component is attached, so it can set fields, but gameObject(),
    // transform() and scene() are still null inside it.
    auto c = std::make_shared<T>();
    if constexpr (!std::is_same_v<Init, std::nullptr_t>) init(*c);
    AttachComponent(c);
    return c.get();
  }
  // Returns the first match in the order of attaching, or null. Disabled components count too,
  // since only destroyed_ is tested.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
  }
  // Checks this object before its children, depth first, and returns the first match or null.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (T* c = GetComponent<T>()) return c;
    for (Transform* ch : transform_.children())
      if (T* c = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  // Every T on this object and below it, depth first; inactive objects only when asked for.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    AppendComponentsInChildren(out, includeInactive);
    return out;
  }
  // Starts at this object itself and climbs to the root, ignoring activity.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Needs a shared_ptr that already owns this object; otherwise shared_from_this throws.
  Handle<GameObject> handle() { return Handle<GameObject>(shared_from_this()); }

 private:
  friend class Scene;
  friend class Transform;
  // Counts changes of activity and parents; activeInHierarchy is kept while it holds.
  static void NoteActivityChange() {
    // A separate load and store, not one atomic add, so the count is right only while a single
    // thread makes changes.
    activityEpoch_.store(activityEpoch_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  static std::atomic<uint64_t> activityEpoch_;
  void AttachComponent(std::shared_ptr<Component> c);
  void OnHierarchyActiveChanged(bool wasActive);
  void ApplyActive(bool now);
  void ActivateComponents();
  void DeactivateComponents();
  int RootIndex() const;
  // Appends into the caller's vector, so the recursion builds no list to merge for each subtree.
  template <class T>
  void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || activeInHierarchy())
      for (T* c : GetComponents<T>()) out.push_back(c);
    for (Transform* ch : transform_.children())
      ch->gameObject()->AppendComponentsInChildren(out, includeInactive);
  }

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  // Mutable so the const query can refresh it; it holds only while activeEpoch_ equals
  // activityEpoch_.
  mutable bool activeInHierarchy_ = true;
  mutable uint64_t activeEpoch_ = 0;  // the epoch activeInHierarchy_ was worked out at
  // A pending object still counts as alive, so handles keep resolving to it until destroyed_ is
  // set.
  bool destroyPending_ = false;
  bool destroyed_ = false;
  // Held by value, so its address stays the same for the object's whole life. It is declared
  // before components_ and so destroyed after them.
  Transform transform_;
  std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace bd::engine
