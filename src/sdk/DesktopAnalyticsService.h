#pragma once
#include "sdk/IAnalyticsService.h"

namespace bd {

// Desktop stand-in of the analytics SDK: dependencies are always in place (answered at once)
// and every event becomes a line of analytics.jsonl.
class DesktopAnalyticsService : public IAnalyticsService {
 public:
  void CheckAndFixDependencies(std::function<void(const std::string& status)> done) override;
  void FetchDefaultApp() override;
  void LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue) override;
};

}  // namespace bd
