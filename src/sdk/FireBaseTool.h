#pragma once
#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Adapter of the mobile analytics service. Events sent before the service has confirmed its
// dependencies are dropped without a trace: there is no queue.
class FireBaseTool {
 public:
  // Written once by the dependency answer, which may come from another thread.
  static inline std::atomic<bool> isAvailable{false};

  // Asks the service to check and fix its dependencies; "available" fetches the default app and
  // sets isAvailable, anything else logs an error and leaves it false.
  static void Init();
  // The event `pName` with one parameter, also named `pName`, holding `dict` as JSON text.
  static void TrackEvent(const std::string& pName, const nlohmann::ordered_json& dict);
};

}  // namespace bd
