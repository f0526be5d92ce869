#include "engine/task/TaskScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace bd::engine {

TaskScheduler::~TaskScheduler() { Clear(); }

void TaskScheduler::Clear() {
  for (auto& e : tasks_)
    if (e.handle) e.handle.destroy();
  tasks_.clear();
  timers_.clear();
}

bool TaskScheduler::Ready(const TaskWait& w) {
  switch (w.kind) {
    case TaskWait::Kind::NextFrame: return true;
    case TaskWait::Kind::ScaledSeconds: return Time::time() >= w.until;
    case TaskWait::Kind::RealSeconds: return Time::unscaledTime() >= w.until;
    case TaskWait::Kind::Condition: return !w.condition || w.condition();
  }
  return true;
}

// Resumes one task; true when it has finished.
bool TaskScheduler::Resume(Entry& e) {
  auto prevKey = resumingOwner_;
  auto prevWeak = std::move(resumingOwnerWeak_);
  resumingOwner_ = e.ownerKey;
  resumingOwnerWeak_ = e.owner;
  e.handle.resume();
  resumingOwner_ = prevKey;
  resumingOwnerWeak_ = std::move(prevWeak);
  return e.handle.done();
}

TaskId TaskScheduler::Start(Component* owner, Task task) {
  if (!task.valid() || !owner) return 0;
  Entry e{nextId_++, owner->weak_from_this(), owner, task.Release()};
  // Runs at once up to its first wait, as the engine's coroutines do.
  if (Resume(e)) {
    e.handle.destroy();
    return e.id;
  }
  tasks_.push_back(e);
  return e.id;
}

void TaskScheduler::StartChild(Task::Handle child, std::shared_ptr<bool>) {
  Entry e{nextId_++, resumingOwnerWeak_, resumingOwner_, child};
  if (Resume(e)) {
    e.handle.destroy();
    return;
  }
  tasks_.push_back(e);
}

void TaskScheduler::Stop(TaskId id) {
  for (auto& e : tasks_)
    if (e.id == id && e.handle) {
      e.handle.destroy();
      e.handle = {};
      tasksDropped_ = true;
    }
}

void TaskScheduler::StopAll(const Component* owner) {
  for (auto& e : tasks_)
    if (e.ownerKey == owner && e.handle) {
      e.handle.destroy();
      e.handle = {};
      tasksDropped_ = true;
    }
}

void TaskScheduler::Invoke(Component* owner, const std::string& name, std::function<void()> fn, float delay,
                           float rate) {
  Timer t;
  t.owner = owner->weak_from_this();
  t.ownerKey = owner;
  t.name = name;
  t.fn = std::move(fn);
  t.due = Time::time() + delay;
  t.rate = rate;
  timers_.push_back(std::move(t));
}

void TaskScheduler::After(Handle<GameObject> guard, float delay, std::function<void()> fn, bool realTime) {
  Timer t;
  t.ownerKey = nullptr;
  t.guard = guard;
  t.guarded = true;
  t.fn = std::move(fn);
  t.realTime = realTime;
  t.due = (realTime ? Time::unscaledTime() : Time::time()) + delay;
  t.rate = 0;
  timers_.push_back(std::move(t));
}

void TaskScheduler::CancelInvoke(const Component* owner, const std::string& name) {
  for (auto& t : timers_)
    if (t.ownerKey == owner && (name.empty() || t.name == name)) {
      t.cancelled = true;
      timersDropped_ = true;
    }
}

bool TaskScheduler::IsInvoking(const Component* owner, const std::string& name) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return !t.cancelled && t.ownerKey == owner && (name.empty() || t.name == name);
  });
}

void TaskScheduler::Tick() {
  // Tasks started during this tick wait for the next one. An owner is only read while it lives
  // (engine objects live and die on the main thread), so asking its weak pointer whether it has
  // expired is enough: no lock, and no copy of an entry that does not run.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = tasks_[i];
    if (!e.handle) continue;
    if (e.owner.expired() || !e.ownerKey->IsAlive() || !e.ownerKey->isActiveAndEnabled()) {
      e.handle.destroy();
      e.handle = {};
      tasksDropped_ = true;
      continue;
    }
    if (!Ready(e.handle.promise().wait)) continue;
    // The task may start others and move the vector: resume a copy, then find the entry again.
    Entry running = e;
    if (Resume(running)) {
      tasks_[i].handle.destroy();
      tasks_[i].handle = {};
      tasksDropped_ = true;
    }
  }
  if (tasksDropped_) {
    tasksDropped_ = false;
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const Entry& e) { return !e.handle; }),
                 tasks_.end());
  }

  size_t m = timers_.size();
  for (size_t i = 0; i < m; ++i) {
    Timer& t = timers_[i];
    if (t.cancelled) continue;
    const bool alive = t.guarded ? static_cast<bool>(t.guard) : !t.owner.expired() && t.ownerKey->IsAlive();
    if (!alive) {
      t.cancelled = true;
      timersDropped_ = true;
      continue;
    }
    double now = t.realTime ? Time::unscaledTime() : Time::time();
    if (now < t.due) continue;
    auto fn = t.fn;  // the call may add timers and move the vector
    if (t.rate > 0) {
      t.due += t.rate;
    } else {
      t.cancelled = true;
      timersDropped_ = true;
    }
    fn();
  }
  if (timersDropped_) {
    timersDropped_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                  timers_.end());
  }
}

}  // namespace bd::engine
