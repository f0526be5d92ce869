#include "wallet/FloatText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace bd {

namespace {

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FloatText::General(float value) {
  if (value == 0) return "0";  // also for -0
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
  return buffer;
}

std::optional<float> FloatText::ParseFloat(const std::string& text) {
  std::string s = Trim(text);
  size_t i = 0;
  std::string clean;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') clean += '-';
    ++i;
  }
  bool digits = false, point = false, exponent = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (Digit(c)) {
      digits = true;
      clean += c;
    } else if (c == ',' && !point && !exponent && digits) {
      continue;  // thousands separator
    } else if (c == '.' && !point && !exponent) {
      point = true;
      clean += c;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      clean += 'e';
      if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) clean += s[++i];
      if (i + 1 >= s.size() || !Digit(s[i + 1])) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != clean.data() + clean.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> FloatText::ParseInt32(const std::string& text) {
  std::string s = Trim(text);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty() || (s[0] == '-' && s.size() == 1)) return std::nullopt;
  for (size_t i = s[0] == '-' ? 1 : 0; i < s.size(); ++i)
    if (!Digit(s[i])) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace bd
