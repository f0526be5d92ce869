/*
 * Answers the analytics calls locally by writing them to the journal. The dependency answer runs
 * inside the call itself, so whatever the callback touches must be ready before
 * CheckAndFixDependencies is called.
 */
#include "sdk/DesktopAnalyticsService.h"

#include "sdk/SdkJournal.h"

namespace bd {

void DesktopAnalyticsService::CheckAndFixDependencies(std::function<void(const std::string& status)> done) {
  if (done) done(kAvailable);
}

void DesktopAnalyticsService::FetchDefaultApp() {
  SdkJournal::Append(SdkJournal::kAnalyticsFile, {{"call", "default_app"}});
}

void DesktopAnalyticsService::LogEvent(const std::string& name, const std::string& parameterName,
                                       const std::string& parameterValue) {
  SdkJournal::Append(SdkJournal::kAnalyticsFile,
                     {{"call", "log_event"}, {"name", name}, {"parameter", parameterName}, {"value", parameterValue}});
}

}  // namespace bd
