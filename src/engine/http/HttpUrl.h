#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace bd::engine {

// ASCII letters lower-cased: how schemes, host names and header names compare.
std::string AsciiLower(std::string_view s);

// A web address taken apart the one way both the transport check and the transfer read it.
struct HttpUrl {
  std::string scheme;  // lower case: "http", "https", or whatever else was written
  std::string host;    // as written, IPv6 without its brackets
  int port = 0;        // the scheme's default when none is written
  std::string target;  // path and query, never empty ("/"), without the fragment

  // Null for what is not an address: no host, a bad port, spaces or control characters.
  // An address without "scheme://" is read as http, as a browser's address bar does.
  static std::optional<HttpUrl> Parse(std::string_view text);
  // Where a Location header points, taken against the address that answered with it.
  static std::string Resolve(const HttpUrl& base, std::string_view location);

  // "host:port" with IPv6 in brackets: the Host header and the key of a kept connection.
  std::string Authority() const;
};

}  // namespace bd::engine
