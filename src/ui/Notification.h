#pragma once
#include <any>
#include <string>

namespace bd::engine {
class Component;
}

namespace bd {

// One posted message of the notification bus.
class Notification {
 public:
  Notification(engine::Component* sender, std::string name);
  Notification(engine::Component* sender, std::string name, std::any data);

  engine::Component* sender = nullptr;  // who posted; may be null
  std::string name;
  std::any data;  // the payload; empty when there is none
};

}  // namespace bd
