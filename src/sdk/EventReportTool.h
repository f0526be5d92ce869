#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// The one entry point of every analytics event: logs it, then hands it to the analytics service.
class EventReportTool {
 public:
  // `dict` maps parameter names to values; null for an event without parameters.
  static void SendEvent(const std::string& key, const nlohmann::ordered_json& dict = nullptr);
  // The parameters as compact JSON text ("null" for none).
  static std::string ToJsonText(const nlohmann::ordered_json& dict);
};

}  // namespace bd
