/*
 * Builds the admin console's pages as plain strings, from small formatters up to whole documents.
 * Numbers, money and times become text without markup characters, so they can go straight into
 * table cells, while links, badges and hidden fields escape their arguments and return finished
 * HTML. Page puts the navigation and a heading around a body and hands the result to Bare, which
 * adds the document head and the style sheet link. Bodies and table cells are inserted as they
 * are, so whoever builds them must have escaped any data first.
 */
#include "admin/Html.h"

#include <ctime>

#include "payments/CheckoutPage.h"

namespace bd::server {

// The escaping rule is the checkout page's own, so a change there also changes every console page.
// The view is copied into a string for that call.
std::string Html::Escape(std::string_view text) { return CheckoutPage::Escape(std::string(text)); }

// Groups decimal digits in threes, working on the unsigned magnitude so that the sign never counts
// as a digit.
std::string Html::Number(int64_t value) {
  const bool negative = value < 0;
  // Subtracting from zero in unsigned arithmetic gives the magnitude even for the smallest
  // int64_t, whose signed negation would overflow.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. For 1234567 that
    // is at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567"; the i > 0 test stops 123456
    // from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

// Splits the magnitude into dollars and cents and puts the sign before the dollar sign. 123405
// gives 1234 and 5, and the added zero makes it "$1,234.05"; -50 gives 0 and 50, so "-$0.50".
// Taking the sign off first matters here, because -50 / 100 is 0 and would lose it.
std::string Html::Money(int64_t cents) {
  const bool negative = cents < 0;
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  const uint64_t part = v % 100;
  return std::string(negative ? "-$" : "$") + Number(static_cast<int64_t>(v / 100)) + "." + (part < 10 ? "0" : "") +
         std::to_string(part);
}

namespace {

// Formats in UTC whatever the server's time zone. gmtime_r fills the local tm, so request threads
// do not share a buffer as they would with gmtime. A longer format must still fit the 32 bytes
// including the terminator, since strftime leaves the contents unspecified when it does not.
std::string Utc(int64_t unixSeconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, format, &tm);
  return out;
}

}  // namespace

std::string Html::Time(int64_t unixSeconds) { return unixSeconds == 0 ? "-" : Utc(unixSeconds, "%Y-%m-%d %H:%M"); }

// Unlike Time, this has no special case for 0, which comes out as "01-01".
std::string Html::Day(int64_t unixSeconds) { return Utc(unixSeconds, "%m-%d"); }

// The title is escaped here, so callers pass it raw; the body is trusted to be HTML already.
std::string Html::Bare(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + Escape(title) + " - Bladeduel console</title>"
         "<link rel=\"stylesheet\" href=\"/admin/style.css\"></head><body>" + body + "</body></html>\n";
}

// `active` must equal one of the names in kNav to highlight its link; any other text highlights
// none. The raw title goes to Bare and is escaped separately for the heading, so neither place
// shows it escaped twice.
std::string Html::Page(const std::string& title, const std::string& active, const std::string& body,
                       const std::string& csrf) {
  static const std::pair<const char*, const char*> kNav[] = {
      {"overview", "/admin/"},     {"players", "/admin/players"}, {"matches", "/admin/matches"},
      {"deposits", "/admin/deposits"}, {"payouts", "/admin/payouts"}, {"health", "/admin/health"},
      {"audit", "/admin/audit"}};
  std::string nav = "<nav><span class=\"brand\">Bladeduel console</span>";
  for (const auto& [name, href] : kNav) {
    nav += "<a href=\"" + std::string(href) + "\"" + (active == name ? " class=\"active\"" : "") + ">" + name + "</a>";
  }
  // Logging out is a POST with the CSRF token rather than a link, so following a URL does not send
  // it.
  nav += "<form method=\"post\" action=\"/admin/logout\" class=\"logout\">" + CsrfField(csrf) +
         "<button type=\"submit\">Log out</button></form></nav>";
  return Bare(title, nav + "<main><h1>" + Escape(title) + "</h1>" + body + "</main>");
}

// Headings and the empty text are escaped, cells are not. Row lengths are not compared with the
// headings, so the caller keeps the columns aligned.
std::string Html::Table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                        const std::string& emptyText) {
  if (rows.empty()) return "<p class=\"empty\">" + Escape(emptyText) + "</p>";
  std::string out = "<table><thead><tr>";
  for (const std::string& h : headings) out += "<th>" + Escape(h) + "</th>";
  out += "</tr></thead><tbody>";
  for (const auto& row : rows) {
    out += "<tr>";
    for (const std::string& cell : row) out += "<td>" + cell + "</td>";
    out += "</tr>";
  }
  return out + "</tbody></table>";
}

std::string Html::CsrfField(const std::string& csrf) {
  return "<input type=\"hidden\" name=\"csrf\" value=\"" + Escape(csrf) + "\">";
}

std::string Html::Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + Escape(href) + "\">" + Escape(text) + "</a>";
}

// The state serves as both the visible label and a CSS class. A state without its own colour rule
// in the style sheet keeps the neutral badge background.
std::string Html::Badge(const std::string& state) {
  return "<span class=\"badge " + Escape(state) + "\">" + Escape(state) + "</span>";
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Class names such as "badge", "empty", "brand" and "logout" must match the markup produced
// above.
const std::string& Html::StyleSheet() {
  static const std::string css = R"CSS(
*{box-sizing:border-box}
body{margin:0;font:15px/1.45 "DejaVu Sans",sans-serif;background:#141A33;color:#fff}
nav{display:flex;align-items:center;gap:4px;padding:10px 20px;background:#232B52;flex-wrap:wrap}
nav .brand{font-weight:bold;margin-right:18px;color:#F5C542}
nav a{color:#AEB6D9;text-decoration:none;padding:6px 12px;border-radius:8px}
nav a.active,nav a:hover{background:#2A335F;color:#fff}
nav form.logout{margin-left:auto}
main{padding:20px 28px;max-width:1200px}
h1{font-size:26px;margin:6px 0 18px}
h2{font-size:19px;margin:26px 0 10px;color:#AEB6D9}
a{color:#8FB3FF}
.cards{display:flex;gap:14px;flex-wrap:wrap}
.card{background:#2A335F;border-radius:14px;padding:14px 18px;min-width:170px}
.card .label{color:#AEB6D9;font-size:13px}
.card .value{font-size:24px;font-weight:bold}
.money{color:#2ECC71}.gold{color:#F5C542}
table{border-collapse:collapse;width:100%;background:#2A335F;border-radius:12px;overflow:hidden}
th,td{text-align:left;padding:7px 10px;border-bottom:1px solid #232B52;vertical-align:top}
th{background:#323C6E;color:#AEB6D9;font-weight:normal;font-size:13px}
td.num,th.num{text-align:right}
.badge{display:inline-block;padding:1px 9px;border-radius:10px;font-size:12px;background:#3A4475}
.badge.pending,.badge.live{background:#8A6D1F}.badge.paid,.badge.ok,.badge.settled{background:#1E7A4A}
.badge.refused,.badge.mismatch,.badge.flagged{background:#9B2C2C}
input,button,textarea{font:inherit;border-radius:8px;border:1px solid #3A4475;background:#141A33;color:#fff;padding:6px 10px}
button{background:#3D7BFF;border:none;cursor:pointer}
button.refuse{background:#9B2C2C}
form.inline{display:inline-flex;gap:6px;margin:2px 0}
.notice{background:#1E7A4A;padding:8px 14px;border-radius:10px;margin-bottom:14px}
.error{background:#9B2C2C;padding:8px 14px;border-radius:10px;margin-bottom:14px}
.login{max-width:360px;margin:12vh auto;background:#2A335F;padding:26px;border-radius:18px}
.login input{width:100%;margin:8px 0 14px}
.login button{width:100%;padding:10px}
.empty{color:#AEB6D9}
svg{background:#2A335F;border-radius:14px;max-width:100%;height:auto}
)CSS";
  return css;
}

}  // namespace bd::server
