#pragma once
#include <any>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "ui/Notification.h"

namespace bd {

// The registry and dispatcher of the notification bus, one per process, on the scene object
// "Default Notification Center" that survives scene loads.
//
// A post calls every live observer of the name at once, in registration order, through the
// observer's handler of exactly that name (see NotificationHandlers); an observer without one
// ignores the message. Observers are held weakly: one that was destroyed is never called and is
// dropped from the registry by the next post of the name.
class NotificationCenter : public engine::Component {
 public:
  // The one instance; created (with its object) on first use or after the previous one was
  // destroyed. Null only when no engine is running.
  static NotificationCenter* DefaultCenter();

  // `sender` is accepted and ignored.
  void AddObserver(engine::Component* observer, const std::string& name);
  void AddObserver(engine::Component* observer, const std::string& name, engine::Component* sender);
  void RemoveObserver(engine::Component* observer, const std::string& name);

  void PostNotification(engine::Component* sender, const std::string& name);
  void PostNotification(engine::Component* sender, const std::string& name, std::any data);
  void PostNotification(const Notification& notification);

  // Live and dropped-but-not-yet-purged observers of a name, for diagnostics and tests.
  size_t ObserverCount(const std::string& name) const;
  bool HasEntry(const std::string& name) const { return notifications.count(name) > 0; }

 private:
  struct Observer {
    engine::Handle<engine::Component> handle;
    const engine::Component* key;  // identity; the handle keeps its memory from being reused
  };

  static engine::Handle<NotificationCenter> defaultCenter;
  std::unordered_map<std::string, std::vector<Observer>> notifications;
};

}  // namespace bd
