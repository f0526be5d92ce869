#pragma once
#include <map>
#include <string>
#include <string_view>

namespace bd::server {

// The game client's request signature: the login token (when one is sent), then every parameter
// but "signature" as name=value in ascending name order joined with '&', then the signing key
// directly; SHA-1 as 40 lower-case hex digits.
class RequestSignature {
 public:
  static std::string SignedText(const std::map<std::string, std::string>& params, std::string_view token,
                                std::string_view key);
  static std::string Sign(const std::map<std::string, std::string>& params, std::string_view token,
                          std::string_view key);
  static bool Verify(const std::map<std::string, std::string>& params, std::string_view token,
                     std::string_view key, std::string_view signature);
};

}  // namespace bd::server
