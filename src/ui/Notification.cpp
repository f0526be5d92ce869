/*
 * Builds a message, moving name and payload into it; the sender stays a plain pointer.
 */
#include "ui/Notification.h"

namespace bd {

Notification::Notification(engine::Component* s, std::string n) : sender(s), name(std::move(n)) {}
Notification::Notification(engine::Component* s, std::string n, std::any d)
    : sender(s), name(std::move(n)), data(std::move(d)) {}

}  // namespace bd
