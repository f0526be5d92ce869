#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "ui/Notification.h"
#include "ui/NotificationObserver.h"

namespace bd {

// Gives a component class its table from message name to member function. The class derives
// from NotificationHandlers<itself> and declares the table once:
//
//   class LoadingController : public engine::Component, public NotificationHandlers<LoadingController> {
//    public:
//     static const Table& NotificationTable() {
//       static const Table table{{"UpgradeCheckEnd", &LoadingController::UpgradeCheckEnd},
//                                {"LoginEnd", &LoadingController::LoginEnd}};
//       return table;
//     }
//     void UpgradeCheckEnd();
//     void LoginEnd(const Notification& n);  // a handler may take the notification or not
//   };
//
// A message whose name is not in the table is ignored.
template <class T>
class NotificationHandlers : public NotificationObserver {
 public:
  class Table {
   public:
    using Handler = std::function<void(T&, const Notification&)>;
    struct Entry {
      std::string name;
      Handler handler;
      Entry(std::string n, void (T::*m)()) : name(std::move(n)), handler([m](T& t, const Notification&) { (t.*m)(); }) {}
      Entry(std::string n, void (T::*m)(const Notification&))
          : name(std::move(n)), handler([m](T& t, const Notification& msg) { (t.*m)(msg); }) {}
    };

    Table(std::initializer_list<Entry> entries) {
      for (const Entry& e : entries) handlers_.insert_or_assign(e.name, e.handler);
    }

    bool Call(T& target, const Notification& n) const {
      auto it = handlers_.find(n.name);
      if (it == handlers_.end()) return false;
      it->second(target, n);
      return true;
    }
    bool Has(const std::string& name) const { return handlers_.count(name) > 0; }

   private:
    std::unordered_map<std::string, Handler> handlers_;
  };

  bool HandleNotification(const Notification& n) override {
    return T::NotificationTable().Call(static_cast<T&>(*this), n);
  }
};

}  // namespace bd
