#pragma once
#include <cstdint>
#include <string>

namespace bd::server {

// The sandbox payment pages the deposit web view shows. Plain HTML, nothing echoed unescaped.
class CheckoutPage {
 public:
  static std::string Checkout(const std::string& orderId, int64_t amountCents);
  static std::string Outcome(const std::string& title, const std::string& text);
  static std::string Escape(const std::string& text);
};

}  // namespace bd::server
