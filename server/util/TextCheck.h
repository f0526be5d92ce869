#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace bd::server {

// Small validators for untrusted text.
class TextCheck {
 public:
  static bool IsValidUtf8(std::string_view text);
  // Optional '-' and 1..18 decimal digits, nothing else.
  static std::optional<int64_t> ParseInt(std::string_view text);
  static bool IsLowerHex(std::string_view text, size_t length);
  // Value of one hexadecimal digit of either case; -1 for any other character.
  static int HexDigit(char c);
  static bool IsParamName(std::string_view name);
  // Number of code points of valid UTF-8 text.
  static size_t CodePoints(std::string_view text);
  static bool HasControlCharacters(std::string_view text);
  static bool IsEmail(std::string_view text);
};

}  // namespace bd::server
