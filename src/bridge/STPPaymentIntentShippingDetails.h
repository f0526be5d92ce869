#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/STPPaymentIntentShippingDetailsAddress.h"

namespace bd {

// Shipping details of a payment; `address` is null when native code sent none.
struct STPPaymentIntentShippingDetails {
  std::string name;
  std::string carrier;
  std::string phone;
  std::string trackingNumber;
  std::shared_ptr<STPPaymentIntentShippingDetailsAddress> address;

  static STPPaymentIntentShippingDetails FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
