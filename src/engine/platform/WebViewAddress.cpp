/*
 * Takes addresses apart as plain text, resolves a page's links and shortens addresses for the log.
 * Split cuts an address into Parts and Join puts them together again; Resolve and ForLog change
 * single parts in between. SchemeLength decides for all of them whether a text starts with a
 * scheme. Nothing is percent-decoded and no state is kept between calls.
 */
#include "engine/platform/WebViewAddress.h"

#include <cctype>
#include <vector>

namespace bd::engine {

namespace {

struct Parts {
  std::string scheme;     // without ":"
  std::string authority;  // without "//"
  std::string path;
  std::string rest;       // "?query#fragment" as written
};

// Length of a leading "scheme:", 0 when there is none.
size_t SchemeLength(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ':') return i;
    // A character no scheme may contain ends the search, so "dir/x:1" has no scheme, while
    // "host:80" is read as having the scheme "host".
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// For "//host/a?x#y" the scheme is empty, the authority "host", the path "/a" and the rest "?x#y".
// Parts that are absent stay empty.
Parts Split(const std::string& address) {
  Parts p;
  size_t pos = 0;
  if (size_t n = SchemeLength(address)) {
    p.scheme = address.substr(0, n);
    pos = n + 1;
  }
  // After "a:" pos equals the length, which compare still accepts; it then simply finds no "//".
  if (address.compare(pos, 2, "//") == 0) {
    size_t end = address.find_first_of("/?#", pos + 2);
    if (end == std::string::npos) end = address.size();
    p.authority = address.substr(pos + 2, end - pos - 2);
    pos = end;
  }
  size_t restAt = address.find_first_of("?#", pos);
  if (restAt == std::string::npos) restAt = address.size();
  p.path = address.substr(pos, restAt - pos);
  p.rest = address.substr(restAt);
  return p;
}

// RFC 3986, section 5.2.4.
std::string RemoveDotSegments(std::string in) {
  std::string out;
  auto popLast = [&out] {
    // With nothing left to drop this erases an already empty string, so "/../x" becomes "/x".
    size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0) {
      in.erase(0, 2);
    } else if (in.rfind("/./", 0) == 0) {
      in.replace(0, 3, "/");
    } else if (in == "/.") {
      in = "/";
    } else if (in.rfind("/../", 0) == 0) {
      in.replace(0, 4, "/");
      popLast();
    } else if (in == "/..") {
      in = "/";
      popLast();
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // The search starts behind a leading slash so the segment moves together with it. Starting
      // at 0 would find that same slash, move nothing and loop forever.
      size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// Writes "//" even for an empty authority, so an address like "mailto:x" must not come through
// here; Resolve returns those earlier.
std::string Join(const Parts& p) {
  std::string s;
  if (!p.scheme.empty()) s += p.scheme + ":";
  s += "//" + p.authority;
  s += p.path;
  s += p.rest;
  return s;
}

std::string WithoutFragment(const std::string& s) {
  size_t hash = s.find('#');
  return hash == std::string::npos ? s : s.substr(0, hash);
}

}  // namespace

std::string WebViewAddress::Scheme(const std::string& address) {
  size_t n = SchemeLength(address);
  std::string s = address.substr(0, n);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool WebViewAddress::IsWebAddress(const std::string& address) {
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  const std::string scheme = Scheme(address);
  if (scheme != "http" && scheme != "https") return false;
  Parts p = Split(address);
  // The host starts after the last "@": "user@host:80" leaves "host:80". An authority of just
  // ":80" has a port but no host and is refused.
  std::string host = p.authority.substr(p.authority.rfind('@') == std::string::npos ? 0 : p.authority.rfind('@') + 1);
  return !host.empty() && host[0] != ':';
}

std::string WebViewAddress::Resolve(const std::string& base, const std::string& reference) {
  if (SchemeLength(reference)) {
    Parts r = Split(reference);
    if (r.authority.empty() && reference.find("//") != r.scheme.size() + 1) return reference;  // mailto:, ...
    r.path = RemoveDotSegments(r.path);
    return Join(r);
  }
  Parts b = Split(base);
  if (reference.rfind("//", 0) == 0) return b.scheme + ":" + reference;
  if (reference.empty()) return WithoutFragment(base);
  if (reference[0] == '#') return WithoutFragment(base) + reference;
  Parts r = Split(reference);
  // Starting from the base keeps its scheme and authority; a "?query" reference keeps its path as
  // well.
  Parts out = b;
  if (reference[0] == '?') {
    out.rest = r.rest;
  } else if (reference[0] == '/') {
    out.path = RemoveDotSegments(r.path);
    out.rest = r.rest;
  } else {
    // A relative path replaces what follows the base's last slash: base path "/a/b" with "c" gives
    // "/a/c".
    std::string dir = b.path.empty() ? "/" : b.path.substr(0, b.path.rfind('/') + 1);
    out.path = RemoveDotSegments(dir + r.path);
    out.rest = r.rest;
  }
  return Join(out);
}

std::string WebViewAddress::ForLog(const std::string& address) {
  size_t cut = address.find_first_of("?#");
  // A fragment without a query is also replaced by "?...".
  std::string shown = cut == std::string::npos ? address : address.substr(0, cut) + "?...";
  // Credentials in the authority ("user:secret@host") never reach a log either.
  Parts p = Split(shown);
  // Searching from the end hides everything before the host, even when the user part itself
  // contains an "@".
  if (size_t at = p.authority.rfind('@'); at != std::string::npos && !p.scheme.empty()) {
    p.authority = "***@" + p.authority.substr(at + 1);
    shown = Join(p);
  }
  return shown;
}

}  // namespace bd::engine
