/*
 * Checks raw text for size and bracket depth before the JSON library sees it. Parse, Accept and
 * IsContainerText all pass through WithinLimits, which counts brackets without matching their
 * kinds and leaves the grammar to the library.
 */
#include "util/BoundedJson.h"

namespace bd {

bool BoundedJson::WithinLimits(std::string_view text) {
  if (text.size() > kMaxBytes) return false;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote cannot end the string
      // early and expose its brackets to the count.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        // The 64th open level passes; the 65th is refused.
        if (++depth > kMaxDepth) return false;
        break;
      case '}':
      case ']':
        // Unbalanced closers are the parser's to refuse.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

BoundedJson::Json BoundedJson::Parse(std::string_view text) {
  if (!WithinLimits(text)) return Json(Json::value_t::discarded);
  // The false argument turns off exceptions, so malformed text yields a discarded value.
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

bool BoundedJson::Accept(std::string_view text) { return WithinLimits(text) && Json::accept(text.begin(), text.end()); }

bool BoundedJson::IsContainerText(std::string_view text) {
  const auto trimmed = [](char c) { return c == '\r' || c == '\n' || c == ' '; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  if (text.size() < 2) return false;
  const bool shaped = (text.front() == '{' && text.back() == '}') || (text.front() == '[' && text.back() == ']');
  return shaped && Accept(text);
}

}  // namespace bd
