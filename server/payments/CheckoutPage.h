#pragma once
#include <cstdint>
#include <string>

namespace bd::server {

// The sandbox payment pages the deposit web view shows. Plain HTML, nothing echoed unescaped. The
// checkout page says plainly that it is a test payment; its links carry the order's key.
class CheckoutPage {
 public:
  static std::string Checkout(const std::string& orderId, const std::string& key, int64_t amountCents);
  static std::string Outcome(const std::string& title, const std::string& text);
  static std::string Escape(const std::string& text);
};

}  // namespace bd::server
