#pragma once
#include <string>

#include "http/HttpLib.h"

namespace bd::server {

// The terms-of-service and privacy pages the client's menu and settings link to: plain,
// self-contained HTML that reads on a phone, served by every server form at the same paths.
class LegalPages {
 public:
  static constexpr const char* kTermsPath = "/tos.html";
  static constexpr const char* kPrivacyPath = "/pp.html";

  static const std::string& Terms();
  static const std::string& Privacy();
  static void Mount(httplib::Server& server);
};

}  // namespace bd::server
