/*
 * Builds the web-page and support-mail addresses and hands them to the device's URL opener.
 * Missing configuration is logged and nothing is opened. The address builders only return strings;
 * opening happens in Open, which the three Open... methods end in.
 */
#include "account/AccountLinks.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "engine/platform/UrlOpener.h"
#include "net/ConstantsTool.h"
#include "sdk/GameDeviceInfo.h"
#include "util/GameLog.h"

namespace bd {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

void Open(const std::string& address) {
  if (address.empty()) {
    GameLog::Error(">>>>> 没有配置网页地址");
    return;
  }
  engine::UrlOpener::Open(address);
}

}  // namespace

std::string AccountLinks::ContactBody(const std::string& device, const std::string& system, const std::string& id) {
  return "Device:" + device + "\r\nSystem:" + system + "\r\nID:" + id;
}

std::string AccountLinks::EscapeUri(const std::string& text) {
  static constexpr std::string_view kEscaped = "\"<>\\^`{|}";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // An existing escape such as "%20" passes through: only the '%' is copied here and its two
    // digits follow as ordinary characters. A '%' without two hex digits after it is escaped, so
    // "50%" becomes "50%25".
    if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      out += '%';
      continue;
    }
    if (c <= 0x20 || c >= 0x7F || c == '%' || kEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      // Room for '%', two digits and the terminating zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string AccountLinks::ContactMailAddress(const std::string& supportEmail, const std::string& body) {
  // Escaping the joined text also turns the body's CR LF pairs into "%0D%0A".
  return EscapeUri("mailto:" + supportEmail + "?subject=" + kSubject + "&body=" + body);
}

std::string AccountLinks::PageAddress(const std::string& path) {
  std::string host = ConstantsTool::PagesHost();
  if (host.empty()) return {};
  while (!host.empty() && host.back() == '/') host.pop_back();
  // The paths begin with '/', so the host's own trailing slashes had to go to avoid a double one.
  return host + path;
}

void AccountLinks::OpenContactMail(const std::string& id) {
  const std::string support = ConstantsTool::SupportEmail();
  if (support.empty()) {
    GameLog::Error(">>>>> 没有配置客服邮箱");
    return;
  }
  Open(ContactMailAddress(support, ContactBody(GameDeviceInfo::DeviceName, GameDeviceInfo::SystemVision, id)));
}

void AccountLinks::OpenTermsOfService() { Open(PageAddress(kTermsPath)); }
void AccountLinks::OpenPrivacy() { Open(PageAddress(kPrivacyPath)); }

}  // namespace bd
