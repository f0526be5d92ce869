#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bd::server {

// The console's HTML pieces. Every text that comes from data goes through Escape; the helpers
// below escape what they are given, so a page is built only from them and fixed markup.
class Html {
 public:
  static std::string Escape(std::string_view text);
  // "$1,234.05", "-$0.50".
  static std::string Money(int64_t cents);
  static std::string Number(int64_t value);
  // "2026-12-25 20:41" (UTC); "-" for 0.
  static std::string Time(int64_t unixSeconds);
  static std::string Day(int64_t unixSeconds);

  // A whole console page: the navigation, the title, the body and the log-out form.
  static std::string Page(const std::string& title, const std::string& active, const std::string& body,
                          const std::string& csrf);
  // A page without navigation (log-in, errors).
  static std::string Bare(const std::string& title, const std::string& body);
  static const std::string& StyleSheet();

  // A table; cells are HTML already (build them with Escape or the helpers above).
  static std::string Table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                           const std::string& emptyText = "Nothing here yet.");
  // Hidden field with the form's CSRF token.
  static std::string CsrfField(const std::string& csrf);
  // A link to a console path with an escaped text.
  static std::string Link(const std::string& href, const std::string& text);
  // A coloured state badge: pending, paid, refused, live, settled, flagged, ok, mismatch.
  static std::string Badge(const std::string& state);
};

}  // namespace bd::server
