#pragma once

namespace bd {

class Notification;

// What the bus calls on an observer component. Implement it through NotificationHandlers<T>,
// which looks the handler up in the class's table by the message's exact name.
class NotificationObserver {
 public:
  virtual ~NotificationObserver() = default;
  // Calls the handler named exactly as the message; false (and nothing else) when there is none.
  virtual bool HandleNotification(const Notification& notification) = 0;
};

}  // namespace bd
