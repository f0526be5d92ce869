#pragma once
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bd {

// The one way a JSON text from outside (a server reply, a peer's message) becomes a value: a
// text longer than kMaxBytes, or nested deeper than kMaxDepth, is refused before the reader
// sees it. The JSON value's copy, dump and comparison recurse once per level, so a deeply
// nested reply would otherwise overflow the stack long after it parsed.
class BoundedJson {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr size_t kMaxBytes = 1 << 20;
  static constexpr int kMaxDepth = 64;

  // Whether the text is within both limits (it may still be no JSON). Linear, no allocation.
  static bool WithinLimits(std::string_view text);
  // The parsed value; a discarded value when the text is beyond the limits or no JSON.
  static Json Parse(std::string_view text);
  // Whether the text is JSON within the limits.
  static bool Accept(std::string_view text);
  // Whether the text, with carriage returns, line feeds and spaces trimmed from both ends, is
  // "{...}" or "[...]" of at least two characters and JSON within the limits: a reply's shape.
  static bool IsContainerText(std::string_view text);
};

}  // namespace bd
