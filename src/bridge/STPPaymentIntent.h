#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/STPPaymentIntentShippingDetails.h"

namespace bd {

// A confirmed payment as the device's payment SDK reports it. `clientSecret` is a secret:
// never log the record, only its amount.
struct STPPaymentIntent {
  std::string stripeId;
  std::string clientSecret;
  int amount = 0;
  std::string currency;
  std::string stripeDescription;
  std::string receiptEmail;
  std::string sourceId;
  std::string paymentMethodId;
  std::shared_ptr<STPPaymentIntentShippingDetails> shipping;

  static STPPaymentIntent FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
