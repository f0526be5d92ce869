// Fuzz target: the game server's request parsing and signature check, on what a peer controls:
// the method, the request target with its query, the body and the authorization header. The
// input is "<G|P><token>\n<target>\n<body>". Malformed input is an ApiError; nothing else may
// happen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/ApiError.h"
#include "http/RequestParams.h"
#include "http/RequestSignature.h"

namespace {

// Cuts `text` at the first newline.
std::string_view Take(std::string_view& text) {
  const size_t nl = text.find('\n');
  const std::string_view head = text.substr(0, nl);
  text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::string method = input.front() == 'G' ? "GET" : "POST";
  input.remove_prefix(1);
  const std::string token(Take(input));
  const std::string target(Take(input));
  const std::string body(input);
  const bd::server::RequestParams::Limits limits;
  try {
    const auto params = bd::server::RequestParams::Parse(method, target, body, false, limits);
    bd::server::RequestParams::Check(params, limits);
    const auto signature = params.find("signature");
    (void)bd::server::RequestSignature::Verify(params, token, "fuzz-key", signature->second);
  } catch (const bd::server::ApiError&) {
    // Refused cleanly.
  }
  return 0;
}
