/*
 * Turns each kind of wait into a TaskWait stored in the suspended coroutine's promise, which the
 * scheduler tests before it resumes the task.
 */
#include "engine/task/Task.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
WaitAwaiter Wait(TaskWait::Kind kind, double until, std::function<bool()> cond = nullptr) {
  TaskWait w;
  w.kind = kind;
  w.until = until;
  w.condition = std::move(cond);
  return {std::move(w)};
}
}  // namespace

// The coroutine still reaches its final suspend after this, so done is set and a parent awaiting a
// failed child goes on.
void Task::promise_type::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log::Write(LogLevel::Error, std::string("task failed: ") + e.what());
  } catch (...) {
    Log::Write(LogLevel::Error, "task failed");
  }
}

void Task::await_suspend(std::coroutine_handle<promise_type> parent) {
  // Ownership leaves the Task here; its destructor would otherwise destroy a frame the scheduler
  // still runs.
  auto child = Release();
  auto done = child.promise().done;
  // Shares the flag rather than the child's frame, which the scheduler destroys once the child
  // finishes.
  parent.promise().wait = Wait(TaskWait::Kind::Condition, 0, [done] { return *done; }).wait;
  Engine::Get().Tasks().StartChild(child, done);
}


WaitAwaiter NextFrame() { return Wait(TaskWait::Kind::NextFrame, 0); }
WaitAwaiter WaitForSeconds(float s) { return Wait(TaskWait::Kind::ScaledSeconds, Time::time() + s); }
WaitAwaiter WaitForSecondsRealtime(float s) {
  return Wait(TaskWait::Kind::RealSeconds, Time::unscaledTime() + s);
}
WaitAwaiter WaitUntil(std::function<bool()> c) { return Wait(TaskWait::Kind::Condition, 0, std::move(c)); }

}  // namespace bd::engine
