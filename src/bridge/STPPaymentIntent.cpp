/*
 * Reads and writes the payment record as a JSON object with matching keys in both directions. The
 * optional shipping record is nested under its own key, and the client secret is part of the
 * output.
 */
#include "bridge/STPPaymentIntent.h"

#include "data/JsonFields.h"

namespace bd {

STPPaymentIntent STPPaymentIntent::FromJson(const nlohmann::ordered_json& j) {
  STPPaymentIntent p;
  JsonFields::Read(j, "stripeId", p.stripeId);
  JsonFields::Read(j, "clientSecret", p.clientSecret);
  JsonFields::Read(j, "amount", p.amount);
  JsonFields::Read(j, "currency", p.currency);
  JsonFields::Read(j, "stripeDescription", p.stripeDescription);
  JsonFields::Read(j, "receiptEmail", p.receiptEmail);
  JsonFields::Read(j, "sourceId", p.sourceId);
  JsonFields::Read(j, "paymentMethodId", p.paymentMethodId);
  JsonFields::Read(j, "shipping", p.shipping);
  return p;
}

nlohmann::ordered_json STPPaymentIntent::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["stripeId"] = stripeId;
  j["clientSecret"] = clientSecret;
  j["amount"] = amount;
  j["currency"] = currency;
  j["stripeDescription"] = stripeDescription;
  j["receiptEmail"] = receiptEmail;
  j["sourceId"] = sourceId;
  j["paymentMethodId"] = paymentMethodId;
  // A shared_ptr has no built-in JSON conversion, so this member goes through JsonFields::Write,
  // while the plain text and number members are assigned directly.
  j["shipping"] = JsonFields::Write(shipping);
  return j;
}

}  // namespace bd
