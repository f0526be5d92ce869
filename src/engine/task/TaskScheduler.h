#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/task/Task.h"

namespace bd::engine {

class Component;
class GameObject;
using TaskId = uint64_t;

// Runs the tasks and timed calls of every component; everything belonging to an owner that is
// gone is dropped without being resumed or called.
class TaskScheduler {
 public:
  ~TaskScheduler();

  TaskId Start(Component* owner, Task task);
  void Stop(TaskId id);
  void StopAll(const Component* owner);
  // Runs a child task for the parent currently being resumed (used by co_await Task).
  void StartChild(Task::Handle child, std::shared_ptr<bool> done);

  void Invoke(Component* owner, const std::string& name, std::function<void()> fn, float delay, float rate);
  void CancelInvoke(const Component* owner, const std::string& name);  // empty name: all
  bool IsInvoking(const Component* owner, const std::string& name) const;
  // A delayed call guarded by an object: dropped if the object is gone by then.
  void After(Handle<GameObject> guard, float delay, std::function<void()> fn, bool realTime = false);

  // Resumes due tasks and runs due calls; once per frame.
  void Tick();
  size_t TaskCount() const { return tasks_.size(); }
  void Clear();

 private:
  struct Entry {
    TaskId id;
    std::weak_ptr<Component> owner;
    const Component* ownerKey;
    Task::Handle handle;
  };
  struct Timer {
    std::weak_ptr<Component> owner;
    const Component* ownerKey;
    Handle<GameObject> guard;
    bool guarded = false;
    std::string name;
    std::function<void()> fn;
    double due;
    float rate;  // <= 0: once
    bool realTime = false;
    bool cancelled = false;
  };
  bool Resume(Entry& e);
  static bool Ready(const TaskWait& w);

  std::vector<Entry> tasks_;
  std::vector<Timer> timers_;
  TaskId nextId_ = 1;
  const Component* resumingOwner_ = nullptr;
  std::weak_ptr<Component> resumingOwnerWeak_;
  // Something was stopped, finished or cancelled: the tick sweeps the lists.
  bool tasksDropped_ = false;
  bool timersDropped_ = false;
};

}  // namespace bd::engine
