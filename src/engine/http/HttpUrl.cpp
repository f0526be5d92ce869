/*
 * Splits a web address into scheme, host, port and request target, and joins a redirect's location
 * to the address it came from. Parse cuts from the left: the scheme, then the authority up to the
 * first of "/?#", then the target. It returns nothing for input it cannot split, so a result has a
 * non-empty host and a target starting with "/", which Resolve builds on.
 */
#include "engine/http/HttpUrl.h"

#include <algorithm>
#include <cctype>

namespace bd::engine {
namespace {

// Length of a leading "scheme:" (letters first, then letters, digits, "+-."), or 0.
size_t SchemeLength(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  size_t i = 1;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  return i < s.size() && s[i] == ':' ? i : 0;
}

// Zero for other schemes, which Parse still accepts; the caller decides which ones it fetches.
int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : scheme == "http" ? 80 : 0; }

}  // namespace

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<HttpUrl> HttpUrl::Parse(std::string_view text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  HttpUrl url;
  std::string_view rest = text;
  // The "://" test keeps a bare "localhost:8080" from being read as scheme "localhost"; it is
  // taken as http.
  if (size_t n = SchemeLength(rest); n > 0 && rest.substr(n, 3) == "://") {
    url.scheme = AsciiLower(rest.substr(0, n));
    rest.remove_prefix(n + 3);
  } else {
    url.scheme = "http";
  }
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  // Everything up to the last "@" is a user name (and password), never the host.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
    if (url.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return std::nullopt;
  } else {
    size_t colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (url.host.find_first_of("[]") != std::string::npos) return std::nullopt;
  }
  if (url.host.empty()) return std::nullopt;
  url.port = DefaultPort(url.scheme);
  if (!port.empty()) {
    // At most five digits, so stoi cannot overflow; 99999 still passes here and fails the range
    // check. An empty port, as in "host:", keeps the default.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    url.port = std::stoi(std::string(port));
    if (url.port < 1 || url.port > 65535) return std::nullopt;
  }
  rest = rest.substr(0, rest.find('#'));
  // An address like "host?q=1" leaves "?q=1" here, which becomes "/?q=1".
  url.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
  return url;
}

std::string HttpUrl::Authority() const {
  // A colon in the host means an IPv6 address, whose brackets Parse removed.
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

std::string HttpUrl::Resolve(const HttpUrl& base, std::string_view location) {
  size_t n = SchemeLength(location);
  if (n > 0 && location.substr(n, 3) == "://") return std::string(location);
  std::string origin = base.scheme + "://" + base.Authority();
  if (location.substr(0, 2) == "//") return base.scheme + ":" + std::string(location);
  if (!location.empty() && location.front() == '/') return origin + std::string(location);
  std::string path = base.target.substr(0, base.target.find('?'));
  if (location.empty()) return origin + base.target;
  if (location.front() == '?') return origin + path + std::string(location);
  // The last path segment gives way to the new one: target "/a/b?x=1" has path "/a/b", cut to
  // "/a/", so "c" gives "/a/c".
  return origin + path.substr(0, path.rfind('/') + 1) + std::string(location);
}

}  // namespace bd::engine
