#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Postal address of a payment's shipping details.
struct STPPaymentIntentShippingDetailsAddress {
  std::string city;
  std::string country;
  std::string line1;
  std::string line2;
  std::string postalCode;
  std::string state;

  static STPPaymentIntentShippingDetailsAddress FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
