/*
 * Appends each record as one timestamped JSON line to a file in the data folder. The file is
 * opened and closed on every call, so no handle is kept between records.
 */
#include "sdk/SdkJournal.h"

#include <chrono>
#include <cstdio>

#include "engine/platform/DataDir.h"

namespace bd {

std::string SdkJournal::PathOf(const std::string& fileName) {
  if (engine::DataDir::Path().empty()) return std::string();
  return engine::DataDir::File(fileName);
}

bool SdkJournal::Append(const std::string& fileName, const nlohmann::ordered_json& record) {
  std::string path = PathOf(fileName);
  if (path.empty()) return false;
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  // A "time" member in the record would replace the clock value but keep the leading position.
  if (record.is_object())
    for (auto it = record.begin(); it != record.end(); ++it) line[it.key()] = it.value();
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose runs even after a short write, and its result counts because buffered data may fail
  // only when flushed.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace bd
