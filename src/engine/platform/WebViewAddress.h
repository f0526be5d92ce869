#pragma once
#include <string>

namespace bd::engine {

// Web addresses as the web view handles them: which ones it may load, links resolved against
// the page they are on, and the form in which an address may be logged.
class WebViewAddress {
 public:
  // The scheme in lower case ("https"), empty when the text has none.
  static std::string Scheme(const std::string& address);
  // An http or https address with a host and no white space or control characters.
  static bool IsWebAddress(const std::string& address);
  // A link of a page (absolute, "//host/...", "/path", "path", "?query", "#part") made absolute
  // against the page's address. Dot segments of the path are removed.
  static std::string Resolve(const std::string& base, const std::string& reference);
  // Scheme, host and path only: query and fragment often carry order ids or tokens, so a log
  // line shows "?..." in their place.
  static std::string ForLog(const std::string& address);
};

}  // namespace bd::engine
