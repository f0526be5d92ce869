#pragma once
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bd::server {

// JSON texts that came from the network. Nesting is measured before the parser runs, so a text
// nested thousands deep is refused without ever being built (copying or printing such a value
// recurses once per level).
class JsonText {
 public:
  static constexpr size_t kMaxDepth = 32;

  // The parsed value, or a discarded one when the text is longer than `maxBytes`, nested deeper
  // than `maxDepth` or not JSON.
  static nlohmann::ordered_json Parse(std::string_view text, size_t maxBytes, size_t maxDepth = kMaxDepth);
  // Whether no array or object in `text` lies more than `maxDepth` levels deep (strings are skipped).
  static bool WithinDepth(std::string_view text, size_t maxDepth);
};

}  // namespace bd::server
