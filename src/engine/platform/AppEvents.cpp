/*
 * Hands each app event to its subscribers in the order they subscribed, from one registry shared
 * by the whole process.
 */
#include "engine/platform/AppEvents.h"

#include <vector>

namespace bd::engine {

namespace {
struct State {
  int next = 1;
  std::map<int, AppEvents::Listener> listeners;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void AppEvents::Emit(const std::string& event, nlohmann::ordered_json fields) {
  nlohmann::ordered_json e = nlohmann::ordered_json::object();
  e["event"] = event;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) e[it.key()] = it.value();
  // The listeners are copied first, so one may subscribe or unsubscribe while it runs without
  // disturbing this loop.
  std::vector<Listener> ls;
  for (auto& [id, l] : S().listeners) ls.push_back(l);
  for (auto& l : ls) l(e);
}

int AppEvents::Subscribe(Listener l) {
  int id = S().next++;
  S().listeners[id] = std::move(l);
  return id;
}

void AppEvents::Unsubscribe(int id) { S().listeners.erase(id); }

}  // namespace bd::engine
