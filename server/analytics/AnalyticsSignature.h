#pragma once
#include <map>
#include <string>
#include <string_view>

namespace bd::server {

// The analytics form signature: fields (without "app_key" and "signature") sorted by name as
// name=URL-encoded value, then "app_key=" + the app key, joined with '&'; the secret appended;
// all lower-cased; MD5 in upper-case hex.
class AnalyticsSignature {
 public:
  // Spaces as '+', letters, digits and "-_.!*()" kept, every other byte as %XX (upper-case).
  static std::string UrlEncode(std::string_view text);
  static std::string Sign(const std::map<std::string, std::string>& fields, std::string_view appKey,
                          std::string_view secretKey);
};

}  // namespace bd::server
