/*
 * Queues callbacks with a due time and runs the due ones in EndFrame. Send wraps a named message
 * in a callback that calls Deliver, so messages and plain callbacks share one list and one order.
 * Each entry remembers which clock its due time was taken from.
 */
#include "bridge/NativeMessageQueue.h"

#include <algorithm>
#include <memory>

#include "bridge/NativeMessageReceiver.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "util/GameLog.h"

namespace bd {

using engine::Engine;
using engine::Time;

NativeMessageQueue& NativeMessageQueue::Current() {
  Engine& eng = Engine::Get();
  if (auto* q = eng.FindSystem<NativeMessageQueue>()) return *q;
  auto q = std::make_shared<NativeMessageQueue>();
  eng.AddSystem(q);
  return *q;
}

void NativeMessageQueue::Send(const std::string& objectName, const std::string& method, const std::string& text,
                              float delay, bool realTime) {
  // The strings are captured by value to outlive the caller, and the object is looked up at
  // delivery, not when sending.
  Post([objectName, method, text] { Deliver(objectName, method, text); }, delay, realTime);
}

void NativeMessageQueue::Post(std::function<void()> fn, float delay, bool realTime) {
  double now = realTime ? Time::unscaledTime() : Time::time();
  // A negative delay counts as 0. An entry posted at 10.0 with delay 0.3 is due once its clock
  // reaches 10.3.
  entries_.push_back(Entry{now + std::max(0.0f, delay), realTime, nextOrder_++, std::move(fn)});
}

bool NativeMessageQueue::Deliver(const std::string& objectName, const std::string& method, const std::string& text) {
  if (!Engine::Exists()) return false;
  engine::GameObject* target = nullptr;
  for (engine::Scene* s : Engine::Get().Scenes().Scenes())
    if (s && (target = s->Find(objectName))) break;
  if (!target) {
    GameLog::Alert("native message " + method + " dropped: no scene object " + objectName);
    return false;
  }
  bool handled = false;
  // A handler may add or remove components; work on a copy and skip the ones that went.
  auto components = target->components();
  for (auto& c : components) {
    if (!c->IsAlive()) continue;
    // The call stands left of ||, so later receivers are still offered the message after one has
    // handled it.
    if (auto* r = dynamic_cast<NativeMessageReceiver*>(c.get())) handled = r->OnNativeMessage(method, text) || handled;
  }
  if (!handled) GameLog::Alert("native message " + method + " has no receiver on " + objectName);
  return handled;
}

void NativeMessageQueue::EndFrame() {
  if (entries_.empty()) return;
  std::vector<Entry> due;
  auto isDue = [](const Entry& e) { return e.due <= (e.realTime ? Time::unscaledTime() : Time::time()); };
  // Due entries leave the list before any callback runs, because a callback may call Post and so
  // invalidate iterators into entries_.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (isDue(*it)) {
      due.push_back(std::move(*it));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // What a callback posts now waits for the next frame.
  for (auto& e : due) e.fn();
}

}  // namespace bd
