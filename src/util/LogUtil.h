#pragma once
#include <exception>
#include <string>
#include <string_view>

namespace bd {

// Developer trace lines, written while `debug` is on (on from start).
class LogUtil {
 public:
  static inline bool debug = true;
  static void Debug(std::string_view text);  // "CK____" + text
  static void Line(std::string_view text);   // "CK---------->" + text
  // text, "----------\n" and the exception's message, at error level.
  static void LogEx(std::string_view text, const std::exception& e);
  static void LogEx(std::string_view text, std::string_view message);
};

}  // namespace bd
