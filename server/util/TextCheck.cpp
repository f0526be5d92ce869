/*
 * Checks and converts text with static functions that keep no state, so calls are independent and
 * need no order. The tests compare byte values rather than ask the locale, so the result is the
 * same on every system. IsEmail builds on HasControlCharacters; the others stand alone.
 */
#include "util/TextCheck.h"

namespace bd::server {

bool TextCheck::IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last byte of the sequence sits at i + extra, so a sequence cut off by the end is refused
    // before it is read: a lone C3 in a one-byte text gives 0 + 1 >= 1.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
      // which is U+00E9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<int64_t> TextCheck::ParseInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Eighteen digits stay below 10^18, which int64_t holds, so neither the loop nor the negation
  // can overflow. A lone '-' is empty by now and is refused too.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return negative ? -value : value;
}

bool TextCheck::IsLowerHex(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char ch : text) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

bool TextCheck::IsParamName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char ch : name) {
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '_')) {
      return false;
    }
  }
  return true;
}

size_t TextCheck::CodePoints(std::string_view text) {
  size_t count = 0;
  for (char ch : text) {
    // Continuation bytes (10xxxxxx) are skipped, so each character counts once by its first byte:
    // 61 C3 A9 gives 2.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool TextCheck::HasControlCharacters(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool TextCheck::IsEmail(std::string_view text) {
  if (text.size() < 3 || text.size() > 254 || HasControlCharacters(text)) return false;
  const size_t at = text.find('@');
  // The first and last '@' being the same one means there is exactly one.
  if (at == std::string_view::npos || at == 0 || at != text.rfind('@')) return false;
  const std::string_view domain = text.substr(at + 1);
  const size_t dot = domain.find('.');
  if (domain.empty() || dot == std::string_view::npos || dot == 0 || domain.back() == '.') return false;
  for (char ch : text) {
    if (ch == ' ') return false;
  }
  return true;
}

int TextCheck::HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace bd::server
