#pragma once
#include <string_view>

namespace bd::server {

// One line per event on standard error. Callers never pass tokens, passwords or client secrets.
class ServerLog {
 public:
  enum class Level { Info = 0, Warn = 1, Error = 2, Off = 3 };
  static void SetLevel(Level level);
  static void Info(std::string_view text);
  static void Warn(std::string_view text);
  static void Error(std::string_view text);

 private:
  static void Write(Level level, std::string_view text);
};

}  // namespace bd::server
