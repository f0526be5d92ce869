#pragma once
#include <functional>
#include <string>

namespace bd {

// The mobile analytics service as the app uses it: a dependency check and events with one
// text parameter.
class IAnalyticsService {
 public:
  static constexpr const char* kAvailable = "Available";

  virtual ~IAnalyticsService() = default;
  // Checks (and repairs) what the service needs; `done` gets kAvailable or the reason it is not.
  // `done` may run on another thread.
  virtual void CheckAndFixDependencies(std::function<void(const std::string& status)> done) = 0;
  // Fetches the default app instance once the dependencies are in place.
  virtual void FetchDefaultApp() = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue) = 0;
};

}  // namespace bd
