/*
 * Turns an address into JSON and back, with the same six keys in both directions. FromJson hands
 * each member to JsonFields::Read, which fills it in place, while ToJson writes every key even
 * when its string is empty.
 */
#include "bridge/STPPaymentIntentShippingDetailsAddress.h"

#include "data/JsonFields.h"

namespace bd {

STPPaymentIntentShippingDetailsAddress STPPaymentIntentShippingDetailsAddress::FromJson(
    const nlohmann::ordered_json& j) {
  STPPaymentIntentShippingDetailsAddress a;
  JsonFields::Read(j, "city", a.city);
  JsonFields::Read(j, "country", a.country);
  JsonFields::Read(j, "line1", a.line1);
  JsonFields::Read(j, "line2", a.line2);
  JsonFields::Read(j, "postalCode", a.postalCode);
  JsonFields::Read(j, "state", a.state);
  return a;
}

nlohmann::ordered_json STPPaymentIntentShippingDetailsAddress::ToJson() const {
  // Starting from object() and using ordered_json keeps the keys in the order they are assigned
  // here.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["city"] = city;
  j["country"] = country;
  j["line1"] = line1;
  j["line2"] = line2;
  j["postalCode"] = postalCode;
  j["state"] = state;
  return j;
}

}  // namespace bd
