#include "engine/http/TransportPolicy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "engine/http/HttpUrl.h"

namespace bd::engine {

bool TransportPolicy::IsLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // A trailing dot names the same host.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string name = AsciiLower(host);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string TransportPolicy::PlainHttpRefusal(const std::string& url) {
  // The transfer reads the address with the same parser, so the check and the transfer agree;
  // an address without a scheme is fetched as http.
  const std::optional<HttpUrl> parsed = HttpUrl::Parse(url);
  if (!parsed) return {};  // not an address at all: the transfer fails on its own
  if (parsed->scheme != "http" || IsLoopbackHost(parsed->host)) return {};
  return "refusing the plain http:// address of " + parsed->host +
         ": only this machine (loopback) is reached without TLS; use an https:// address";
}

}  // namespace bd::engine
