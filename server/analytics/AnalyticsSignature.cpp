/*
 * Computes the form signature from a canonical text that client and server must build byte for
 * byte alike. The map supplies the name order.
 */
#include "analytics/AnalyticsSignature.h"

#include <cctype>

#include "util/Crypto.h"

namespace bd::server {

std::string AnalyticsSignature::UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // isalnum needs the unsigned value; a negative char would be undefined.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0x0F]);
    }
  }
  return out;
}

std::string AnalyticsSignature::Sign(const std::map<std::string, std::string>& fields, std::string_view appKey,
                                     std::string_view secretKey) {
  std::string text;
  for (const auto& [name, value] : fields) {
    if (name == "app_key" || name == "signature") continue;
    text.append(name).push_back('=');
    text.append(UrlEncode(value)).push_back('&');
  }
  // Field a = "X Y" with key K and secret S gives "a=X+Y&app_key=KS", hashed as
  // "a=x+y&app_key=ks". Lower-casing comes after encoding, so "%2F" becomes "%2f" too.
  text.append("app_key=").append(appKey);
  text.append(secretKey);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string digest = Crypto::Md5Hex(text);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

}  // namespace bd::server
