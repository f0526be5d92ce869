/*
 * Connects a component to its object, its scene and the running engine. SetEnabled decides whether
 * OnEnable or OnDisable is due, using enabledCalled_, which GameObject's activation code also sets
 * and clears, so the two hooks alternate. Coroutines and named delayed calls go to the engine's
 * scheduler with this component as their owner.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneRevision.h"

namespace bd::engine {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
Scene* Component::scene() const { return gameObject_ ? gameObject_->scene() : nullptr; }

// An override must not call this base version: that would mark its component as having no Update.
void Component::Update() {
  noUpdate_ = true;
  if (Scene* s = scene()) s->NoteStructureChange();
}

void Component::LateUpdate() {
  noLateUpdate_ = true;
  if (Scene* s = scene()) s->NoteStructureChange();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on && gameObject_) gameObject_->scene()->startsPending_ = true;
  if (gameObject_ && gameObject_->transform()->watchedInSubtree()) SceneRevision::Bump();
  // The choice is already stored, so a component that is inactive or not yet awake only remembers
  // it; no hook runs from here.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || destroyed_) return;
  if (on && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

TaskId Component::StartCoroutine(Task task) {
  if (!isActiveAndEnabled()) return 0;
  return Engine::Get().Tasks().Start(this, std::move(task));
}
void Component::StopCoroutine(TaskId id) { Engine::Get().Tasks().Stop(id); }
void Component::StopAllCoroutines() {
  // Get asserts when no engine runs, so a component that outlives the engine makes this a no-op.
  if (Engine::Exists()) Engine::Get().Tasks().StopAll(this);
}

void Component::Invoke(const std::string& name, std::function<void()> fn, float delay) {
  Engine::Get().Tasks().Invoke(this, name, std::move(fn), delay, 0);
}
void Component::InvokeRepeating(const std::string& name, std::function<void()> fn, float delay, float rate) {
  // Invoke passes a rate of 0, so a rate of zero or less is raised to 0.0001 to stay different
  // from a single call.
  Engine::Get().Tasks().Invoke(this, name, std::move(fn), delay, rate > 0 ? rate : 0.0001f);
}
void Component::CancelInvoke(const std::string& name) { Engine::Get().Tasks().CancelInvoke(this, name); }
void Component::CancelInvoke() {
  if (Engine::Exists()) Engine::Get().Tasks().CancelInvoke(this, "");
}
bool Component::IsInvoking(const std::string& name) const { return Engine::Get().Tasks().IsInvoking(this, name); }

}  // namespace bd::engine
