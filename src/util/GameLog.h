#pragma once
#include <string_view>

namespace bd {

// One line to the platform log at information, warning and error level, with no prefix.
class GameLog {
 public:
  static void Log(std::string_view text);
  static void Alert(std::string_view text);
  static void Error(std::string_view text);
};

}  // namespace bd
