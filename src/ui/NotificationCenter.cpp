/*
 * Keeps one observer list per message name and delivers each post synchronously, inside the
 * poster's call. The three posting overloads meet in the one taking a Notification, which copies
 * the list, calls the receivers and afterwards purges those found destroyed. Since handlers may
 * change the registry while a post is running, nothing looked up before the calls is reused after
 * them.
 */
#include "ui/NotificationCenter.h"

#include <algorithm>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "ui/NotificationObserver.h"
#include "util/GameLog.h"
#include "util/LogUtil.h"

namespace bd {

engine::Handle<NotificationCenter> NotificationCenter::defaultCenter;

NotificationCenter* NotificationCenter::DefaultCenter() {
  // The handle yields null once the center is destroyed, so a new one is made below; registrations
  // held by the old center are not carried over.
  if (NotificationCenter* c = defaultCenter.get()) return c;
  if (!engine::Engine::Exists()) {
    GameLog::Error("NotificationCenter: no engine running");
    return nullptr;
  }
  // Made straight in the scene that survives loads.
  engine::Scene& persistent = engine::Engine::Get().Scenes().PersistentScene();
  engine::GameObject* obj = persistent.CreateObject("Default Notification Center");
  NotificationCenter* center = obj->AddComponent<NotificationCenter>();
  defaultCenter = center->handle<NotificationCenter>();
  return center;
}

void NotificationCenter::AddObserver(engine::Component* observer, const std::string& name) {
  if (name.empty()) {
    GameLog::Log("Null name specified for notification in AddObserver.");
    return;
  }
  if (!observer || !observer->IsAlive()) return;
  auto& list = notifications[name];
  // An observer is listed once per name, so registering twice still delivers one call per post.
  bool known = std::any_of(list.begin(), list.end(), [&](const Observer& o) { return o.key == observer; });
  if (!known) list.push_back({observer->handle<engine::Component>(), observer});
}

void NotificationCenter::AddObserver(engine::Component* observer, const std::string& name, engine::Component*) {
  AddObserver(observer, name);
}

void NotificationCenter::RemoveObserver(engine::Component* observer, const std::string& name) {
  auto it = notifications.find(name);
  if (it == notifications.end()) return;
  auto& list = it->second;
  // Matching by address rather than through the handle also removes an observer that is already
  // destroyed.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Observer& o) { return o.key == observer; }),
             list.end());
  // Dropping the empty entry means a later post of this name takes the "list not found" path.
  if (list.empty()) notifications.erase(it);
}

void NotificationCenter::PostNotification(engine::Component* sender, const std::string& name) {
  PostNotification(Notification(sender, name));
}

void NotificationCenter::PostNotification(engine::Component* sender, const std::string& name, std::any data) {
  PostNotification(Notification(sender, name, std::move(data)));
}

void NotificationCenter::PostNotification(const Notification& n) {
  if (n.name.empty()) {
    GameLog::Log("Null name sent to PostNotification.");
    return;
  }
  auto it = notifications.find(n.name);
  if (it == notifications.end()) {
    GameLog::Log("Notify list not found in PostNotification." + n.name);
    return;
  }
  // Handlers may register or unregister; this dispatch runs over the list as it was.
  const std::vector<Observer> snapshot = it->second;
  std::vector<const engine::Component*> gone;
  for (const Observer& o : snapshot) {
    // Resolved right before each call, so an observer destroyed by an earlier handler of this same
    // post is skipped. One that was merely unregistered meanwhile is still in the copy and gets
    // the message.
    engine::Component* c = o.handle.get();
    if (!c) {
      gone.push_back(o.key);
      continue;
    }
    auto* receiver = dynamic_cast<NotificationObserver*>(c);
    // A component without the handler interface stays registered and is passed over.
    if (!receiver) continue;
    // One failing handler must not keep the message from the others, nor reach the poster.
    try {
      receiver->HandleNotification(n);
    } catch (const std::exception& e) {
      LogUtil::LogEx(">>>>> notification handler failed: " + n.name, e);
    }
  }
  if (gone.empty()) return;
  // The entry stays even when its list becomes empty. It may have been removed by a handler.
  it = notifications.find(n.name);
  // The fresh lookup is needed because a handler that registers a new name can rehash the map and
  // invalidate the old iterator.
  if (it == notifications.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Observer& o) {
                              return std::find(gone.begin(), gone.end(), o.key) != gone.end();
                            }),
             list.end());
}

size_t NotificationCenter::ObserverCount(const std::string& name) const {
  // find, unlike operator[], does not create an entry for an unknown name.
  auto it = notifications.find(name);
  return it == notifications.end() ? 0 : it->second.size();
}

}  // namespace bd
