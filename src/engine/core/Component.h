#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Handle.h"

namespace bd::engine {

class GameObject;
class Transform;
class Scene;
class Task;
struct Collision2D;
class Collider2D;
using TaskId = uint64_t;

// Base of every scene component. The engine calls Awake when the component is created (once its
// object is active), Start before its first Update, Update every frame, OnDestroy when it goes.
class Component : public std::enable_shared_from_this<Component> {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  Scene* scene() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  // False once the component (or its object) has been destroyed.
  bool IsAlive() const { return !destroyed_; }
  bool IsDestroying() const { return destroyPending_ || destroyed_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base's empty Update and LateUpdate note that the component has none, so the scene's
  // per-frame walks leave it out from then on.
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}

  // Frame-resumed tasks owned by this component; they end when it is destroyed or deactivated.
  TaskId StartCoroutine(Task task);
  void StopCoroutine(TaskId id);
  void StopAllCoroutines();

  // Delayed and repeating calls by name; they end when the component is destroyed.
  void Invoke(const std::string& name, std::function<void()> fn, float delay);
  void InvokeRepeating(const std::string& name, std::function<void()> fn, float delay, float rate);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  template <class T>
  Handle<T> handle() { return Handle<T>(std::static_pointer_cast<T>(shared_from_this())); }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool noUpdate_ = false;
  bool noLateUpdate_ = false;
};

}  // namespace bd::engine
