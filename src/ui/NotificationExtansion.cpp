/*
 * Forwards registrations and posts to the default center. The center is fetched anew for every
 * name and every post, so one recreated in between is picked up; when there is none, the request
 * is dropped.
 */
#include "ui/NotificationExtansion.h"

#include "ui/NotificationCenter.h"
#include "util/GameLog.h"

namespace bd {

void NotificationExtansion::AddObserver(engine::Component* observer, const std::vector<std::string>& msgs) {
  for (const std::string& msg : msgs) {
    if (msg.empty()) {
      GameLog::Log("Null name specified for notification in AddObserver.");
      continue;
    }
    if (NotificationCenter* center = NotificationCenter::DefaultCenter()) center->AddObserver(observer, msg);
  }
}

void NotificationExtansion::PostNotification(engine::Component* sender, const std::string& msg, std::any data) {
  if (NotificationCenter* center = NotificationCenter::DefaultCenter())
    center->PostNotification(sender, msg, std::move(data));
}

}  // namespace bd
