#pragma once
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace bd::engine {

// Milestones of the app (scene loaded, game ended, matched, ...) as JSON objects with an "event"
// member. The app prints them with --json; tests and the bot observe them.
class AppEvents {
 public:
  using Listener = std::function<void(const nlohmann::ordered_json&)>;
  static void Emit(const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());
  static int Subscribe(Listener l);
  static void Unsubscribe(int id);
};

}  // namespace bd::engine
