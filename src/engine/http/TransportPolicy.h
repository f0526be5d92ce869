#pragma once
#include <string>
#include <string_view>

namespace bd::engine {

// Which addresses may be reached without TLS: only this machine. Everything the game sends (its
// device id, tokens, passwords, payment pages) goes to any other host over https, whose
// certificate chain and host name are always checked.
class TransportPolicy {
 public:
  // "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 loopback (bracketed or not).
  static bool IsLoopbackHost(std::string_view host);
  // Empty when `url` may be fetched as it is; otherwise why not, in a line for the player's log
  // and the error: a plain http:// address of another host.
  static std::string PlainHttpRefusal(const std::string& url);
};

}  // namespace bd::engine
