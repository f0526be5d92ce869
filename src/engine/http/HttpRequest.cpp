/*
 * Fills in the headers and body of a request. SetJsonBody and SetForm replace the whole body and
 * set its type through SetHeader, which compares names without regard to case, so a content type
 * set earlier, however spelled, is overwritten instead of sent twice.
 */
#include "engine/http/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace bd::engine {

namespace {
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

void HttpRequest::SetHeader(const std::string& name, const std::string& value) {
  for (auto& h : headers)
    if (SameName(h.first, name)) {
      h.second = value;
      return;
    }
  headers.emplace_back(name, value);
}

void HttpRequest::SetJsonBody(std::string json) {
  body = std::move(json);
  SetHeader("Content-Type", "application/json");
}

void HttpRequest::SetForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Every field writes at least its "=", so this holds from the second field on, even after an
    // empty name and value.
    if (!out.empty()) out += '&';
    out += FormEncode(name);
    out += '=';
    out += FormEncode(value);
  }
  body = std::move(out);
  SetHeader("Content-Type", "application/x-www-form-urlencoded");
}

std::string HttpRequest::FormEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High half first: "/" is byte 0x2F, so 2 and 15 give "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace bd::engine
