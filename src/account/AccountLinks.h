#pragma once
#include <string>

namespace bd {

// The pages and the contact mail the menu and the settings open through the device: the terms
// of service and privacy pages of the web-pages host, and a mail to support with the device and
// an id in its body.
class AccountLinks {
 public:
  static constexpr const char* kSubject = "Hello Quorvex";
  static constexpr const char* kTermsPath = "/tos.html";
  static constexpr const char* kPrivacyPath = "/pp.html";

  // "Device:<model>\r\nSystem:<os>\r\nID:<id>"
  static std::string ContactBody(const std::string& device, const std::string& system, const std::string& id);
  // "mailto:<support>?subject=<subject>&body=<body>" in its escaped form.
  static std::string ContactMailAddress(const std::string& supportEmail, const std::string& body);
  // Percent-encodes what may not stand in a URI as it is (spaces, line breaks, other control
  // characters, non-ASCII bytes, and " < > \ ^ ` { | }); "%" followed by two hex digits stays.
  static std::string EscapeUri(const std::string& text);
  // The page at `path` of the configured web-pages host.
  static std::string PageAddress(const std::string& path);

  // With the device information and the support address of this app.
  static void OpenContactMail(const std::string& id);
  static void OpenTermsOfService();
  static void OpenPrivacy();
};

}  // namespace bd
