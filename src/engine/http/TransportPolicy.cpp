#include "engine/http/TransportPolicy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace bd::engine {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// One part of an address as libcurl itself reads it, so the check and the transfer agree.
std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

bool TransportPolicy::IsLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // A trailing dot names the same host.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string name = Lower(host);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string TransportPolicy::PlainHttpRefusal(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // Addresses without a scheme are taken as http by the transfer too.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) !=
                     CURLUE_OK)
    return {};  // not an address at all: the transfer fails on its own
  if (Lower(Part(parsed.get(), CURLUPART_SCHEME)) != "http") return {};
  const std::string host = Part(parsed.get(), CURLUPART_HOST);
  if (IsLoopbackHost(host)) return {};
  return "refusing the plain http:// address of " + host +
         ": only this machine (loopback) is reached without TLS; use an https:// address";
}

}  // namespace bd::engine
