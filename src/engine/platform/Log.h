#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace bd::engine {

enum class LogLevel { Info, Warning, Error };

// The platform log: one line per call to standard error and to log.txt in the data folder.
class Log {
 public:
  static void Write(LogLevel level, std::string_view text);
  // Opens (appends to) the log file; without it only standard error is written.
  static bool OpenFile(const std::string& path);
  static void CloseFile();
  static void SetEcho(bool toStderr);
  // An extra sink (tests); returns an id for RemoveSink.
  static int AddSink(std::function<void(LogLevel, std::string_view)> sink);
  static void RemoveSink(int id);
};

}  // namespace bd::engine
