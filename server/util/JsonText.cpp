/*
 * Guards the JSON parser with a length check and a single non-recursive scan of the nesting.
 */
#include "util/JsonText.h"

namespace bd::server {

bool JsonText::WithinDepth(std::string_view text, size_t maxDepth) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, [[1]] passes and [[[ fails at the third bracket.
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closer at depth 0 is left to the parser; subtracting would wrap the unsigned
      // count.
      --depth;
    }
  }
  return true;
}

nlohmann::ordered_json JsonText::Parse(std::string_view text, size_t maxBytes, size_t maxDepth) {
  if (text.size() > maxBytes || !WithinDepth(text, maxDepth)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

}  // namespace bd::server
