/*
 * Logs each event with its parameters, then forwards it to FireBaseTool, so an event dropped there
 * still appears in the log.
 */
#include "sdk/EventReportTool.h"

#include "sdk/FireBaseTool.h"
#include "util/GameLog.h"

namespace bd {

std::string EventReportTool::ToJsonText(const nlohmann::ordered_json& dict) {
  // Invalid UTF-8 is replaced instead of making dump throw.
  return dict.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void EventReportTool::SendEvent(const std::string& key, const nlohmann::ordered_json& dict) {
  GameLog::Log("上传应用打点日志：" + key + "=>" + ToJsonText(dict));
  FireBaseTool::TrackEvent(key, dict);
}

}  // namespace bd
