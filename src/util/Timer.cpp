#include "util/Timer.h"

#include "engine/task/Task.h"
#include "util/GameLog.h"

namespace bd {

engine::Handle<engine::Component> Timer::behaviour;

namespace {
// The arguments live in the coroutine frame, so nothing dangles while it waits.
engine::Task Run(float delay, std::function<void()> task) {
  co_await engine::WaitForSeconds(delay);
  if (task) task();
}
}  // namespace

void Timer::Schedule(engine::Component* c, float delay, std::function<void()> task) {
  if (!c) {
    GameLog::Error("Timer.Schedule without a component; the callback is dropped");
    return;
  }
  behaviour = c->handle<engine::Component>();
  c->StartCoroutine(Run(delay, std::move(task)));
}

}  // namespace bd
