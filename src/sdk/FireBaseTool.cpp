/*
 * Gates analytics events on the dependency check: Init must have been answered with "Available"
 * before TrackEvent forwards anything.
 */
#include "sdk/FireBaseTool.h"

#include "sdk/EventReportTool.h"
#include "sdk/SdkServices.h"
#include "util/GameLog.h"
#include "util/LogUtil.h"

namespace bd {

void FireBaseTool::Init() {
  SdkServices::Analytics().CheckAndFixDependencies([](const std::string& status) {
    if (status == IAnalyticsService::kAvailable) {
      SdkServices::Analytics().FetchDefaultApp();
      // Set after the fetch, so an event from another thread cannot pass the gate before the
      // default app has been requested.
      isAvailable = true;
    } else {
      GameLog::Error("Could not resolve all Firebase dependencies: " + status);
    }
  });
}

void FireBaseTool::TrackEvent(const std::string& pName, const nlohmann::ordered_json& dict) {
  if (!isAvailable) return;
  LogUtil::Debug("fire base event" + pName);
  SdkServices::Analytics().LogEvent(pName, pName, EventReportTool::ToJsonText(dict));
}

}  // namespace bd
