#include "net/JsonCheck.h"

#include <nlohmann/json.hpp>

namespace bd {

bool JsonCheck::IsJson(std::string_view text) {
  auto trimmed = [](char c) { return c == '\r' || c == '\n' || c == ' '; };
  size_t b = 0, e = text.size();
  while (b < e && trimmed(text[b])) ++b;
  while (e > b && trimmed(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.size() < 2) return false;
  bool shaped = (t.front() == '{' && t.back() == '}') || (t.front() == '[' && t.back() == ']');
  if (!shaped) return false;
  return nlohmann::ordered_json::accept(t);
}

}  // namespace bd
