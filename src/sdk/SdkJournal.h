#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// The desktop stand-ins of the outside SDKs record what they are given as JSON lines in files
// of the data folder (analytics.jsonl, attribution.jsonl, crashes.jsonl), one object a call,
// with its wall-clock time in milliseconds first. Without a data folder nothing is written.
class SdkJournal {
 public:
  static constexpr const char* kAnalyticsFile = "analytics.jsonl";
  static constexpr const char* kAttributionFile = "attribution.jsonl";
  static constexpr const char* kCrashFile = "crashes.jsonl";

  // Appends `record` (an object) with a leading "time" member; false when it could not be written.
  static bool Append(const std::string& fileName, const nlohmann::ordered_json& record);
  // The full path of a journal file, empty without a data folder.
  static std::string PathOf(const std::string& fileName);
};

}  // namespace bd
