/*
 * Converts money between typed text, floats and whole cents. Typed decimals first pass one
 * tolerant scan that yields a normalised text. From there they go either to a float or, digit by
 * digit, to cents, so no binary rounding enters the amount. Whole numbers take a stricter path of
 * their own. Failed readings come back as an empty optional, and no state is kept between calls.
 */
#include "wallet/FloatText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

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
  // Seven significant digits hide the float's binary error: 1.15f lies a little below 1.15 yet
  // prints as "1.15". Larger values turn to an exponent, 12345678 giving "1.234568E+07", which
  // CleanNumber reads back.
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
  return buffer;
}

namespace {

// The tolerant reading as a plain number text: "[-]digits[.digits][e[+-]digits]", thousands
// commas and the plus sign gone; null when the text is no number.
std::optional<std::string> CleanNumber(const std::string& text) {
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
      // Dropped only after the first digit and before the point or exponent. Groups are not
      // counted, so "12,34" reads as 1234.
      continue;  // thousands separator
    } else if (c == '.' && !point && !exponent) {
      point = true;
      clean += c;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      clean += 'e';
      if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) clean += s[++i];
      // The exponent needs a digit after its optional sign, so "1e" and "1e+" fail here;
      // ParseCents relies on this when it looks one past the e.
      if (i + 1 >= s.size() || !Digit(s[i + 1])) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return clean;
}

}  // namespace

std::optional<float> FloatText::ParseFloat(const std::string& text) {
  std::optional<std::string> clean = CleanNumber(text);
  if (!clean) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(clean->data(), clean->data() + clean->size(), value, std::chars_format::general);
  if (ec != std::errc() || end != clean->data() + clean->size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> FloatText::ParseCents(const std::string& text) {
  std::optional<std::string> clean = CleanNumber(text);
  if (!clean) return std::nullopt;
  std::string_view s = *clean;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  // All digits, and where the decimal point falls among them.
  std::string digits;
  long point = -1;
  size_t i = 0;
  for (; i < s.size() && s[i] != 'e'; ++i) {
    if (s[i] == '.') point = static_cast<long>(digits.size());
    else digits += s[i];
  }
  if (point < 0) point = static_cast<long>(digits.size());
  if (i < s.size()) {
    int exponent = 0;
    auto [end, ec] = std::from_chars(s.data() + i + 1 + (s[i + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    if (ec != std::errc() || end != s.data() + s.size() || exponent > 64 || exponent < -64) return std::nullopt;
    point += exponent;
  }
  // For "4.567" the digits are 4567 with the point at 1, now 3, so the loop takes 456 and leaves 7
  // as the rest.
  point += 2;  // dollars to cents
  const size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return 0;
  // Whole cents are the digits before the point; the rest is cut (toward minus infinity).
  int64_t cents = 0;
  bool rest = false;
  for (size_t d = 0; d < digits.size(); ++d) {
    if (static_cast<long>(d) < point) {
      // Tested before each step, so cents is at most 2^50 times 10 plus 9, well within 64 bits.
      if (cents > (INT64_C(1) << 50)) return std::nullopt;  // no amount is that large
      cents = cents * 10 + (digits[d] - '0');
    } else if (digits[d] != '0') {
      rest = true;
    }
  }
  // An exponent can put the point past the last digit: "1.5e1" has 15 with the point at 4, and two
  // zeros make 1500.
  for (long d = static_cast<long>(digits.size()); d < point; ++d) {
    if (cents > (INT64_C(1) << 50)) return std::nullopt;
    cents *= 10;
  }
  // Cutting drops toward zero, so a negative amount with a rest goes one more cent down: "-4.567"
  // is -457.
  if (negative) return rest ? -cents - 1 : -cents;
  return cents;
}

std::string FloatText::CentsText(int64_t cents) {
  const bool negative = cents < 0;
  // Negated as unsigned because the smallest int64 has no positive counterpart.
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string out = (negative ? "-" : "") + std::to_string(v / 100);
  const uint64_t part = v % 100;
  if (part != 0) {
    out += '.';
    out += static_cast<char>('0' + part / 10);
    if (part % 10 != 0) out += static_cast<char>('0' + part % 10);
  }
  return out;
}

std::optional<int32_t> FloatText::ParseInt32(const std::string& text) {
  std::string s = Trim(text);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty() || (s[0] == '-' && s.size() == 1)) return std::nullopt;
  for (size_t i = s[0] == '-' ? 1 : 0; i < s.size(); ++i)
    if (!Digit(s[i])) return std::nullopt;
  int32_t value = 0;
  // Digits alone do not bound the value: 2147483648 fails here as out of range.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace bd
