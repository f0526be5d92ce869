/*
 * Converts the shipping details of a payment to and from JSON, forming the nested part of
 * STPPaymentIntent's record. The address goes through JsonFields::Write, unlike the four members
 * assigned directly, and both methods must use the same keys.
 */
#include "bridge/STPPaymentIntentShippingDetails.h"

#include "data/JsonFields.h"

namespace bd {

STPPaymentIntentShippingDetails STPPaymentIntentShippingDetails::FromJson(const nlohmann::ordered_json& j) {
  STPPaymentIntentShippingDetails s;
  JsonFields::Read(j, "name", s.name);
  JsonFields::Read(j, "carrier", s.carrier);
  JsonFields::Read(j, "phone", s.phone);
  JsonFields::Read(j, "trackingNumber", s.trackingNumber);
  JsonFields::Read(j, "address", s.address);
  return s;
}

nlohmann::ordered_json STPPaymentIntentShippingDetails::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = name;
  j["carrier"] = carrier;
  j["phone"] = phone;
  j["trackingNumber"] = trackingNumber;
  j["address"] = JsonFields::Write(address);
  return j;
}

}  // namespace bd
