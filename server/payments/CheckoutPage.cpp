/*
 * Builds the HTML of the sandbox payment pages as plain strings and keeps no state. Checkout and
 * Outcome each assemble a body and hand it to Page, which adds the shared head and style. Page
 * escapes the title but inserts the body as it is, so a value must be escaped before it goes into
 * a body.
 */
#include "payments/CheckoutPage.h"

#include <cstdio>

namespace bd::server {
namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + CheckoutPage::Escape(title) + "</title>"
         "<style>body{font-family:sans-serif;background:#141A33;color:#fff;text-align:center;padding:40px}"
         "a{display:inline-block;margin:16px;padding:24px 48px;border-radius:24px;background:#3D7BFF;color:#fff;"
         "text-decoration:none;font-size:32px}a.cancel{background:#2A335F}</style></head><body>" +
         body + "</body></html>\n";
}

}  // namespace

std::string CheckoutPage::Escape(const std::string& text) {
  std::string out;
  // A single pass, so the ampersands written here are not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string CheckoutPage::Checkout(const std::string& orderId, const std::string& key, int64_t amountCents) {
  char amount[64];
  // Integer arithmetic with padded cents: 1205 gives $12.05, not $12.5.
  std::snprintf(amount, sizeof amount, "$%lld.%02lld", static_cast<long long>(amountCents / 100),
                static_cast<long long>(amountCents % 100));
  // The separator is an entity because the query stands inside an href attribute. Escape does no
  // percent-encoding, so the id and key must already be URL-safe, as hex digits are.
  const std::string query = "order_id=" + Escape(orderId) + "&amp;key=" + Escape(key);
  return Page("Bladeduel sandbox checkout",
              "<h1>Sandbox checkout</h1>"
              "<p><strong>This is a test payment.</strong> No money is charged; paying here credits a test "
              "deposit.</p>"
              "<p>Deposit <strong>" + std::string(amount) + "</strong></p>"
              "<p>Order " + Escape(orderId) + "</p>"
              "<p><a id=\"pay\" href=\"/paypal/return?" + query + "\">Pay</a>"
              "<a id=\"cancel\" class=\"cancel\" href=\"/paypal/cancel?" + query + "\">Cancel</a></p>");
}

std::string CheckoutPage::Outcome(const std::string& title, const std::string& text) {
  return Page(title, "<h1>" + Escape(title) + "</h1><p>" + Escape(text) + "</p>");
}

}  // namespace bd::server
