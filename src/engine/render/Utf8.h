#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bd::engine {

// UTF-8 helpers for text editing and layout. Malformed bytes decode as U+FFFD one byte at a
// time, so a broken string never loops or reads past its end.
class Utf8 {
 public:
  // The code point at byte `i`; advances `i` past it.
  static uint32_t Decode(std::string_view s, size_t& i);
  static void Append(std::string& out, uint32_t codePoint);
  static size_t Length(std::string_view s);
  // Byte offset of the n-th code point (the size when n is past the end).
  static size_t OffsetOf(std::string_view s, size_t n);
};

}  // namespace bd::engine
