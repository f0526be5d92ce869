/*
 * Converts the card record for two uses: ToJson and FromJson carry the full record under matching
 * keys, while ToLogJson makes a reduced copy for logs.
 */
#include "bridge/STPCardParams.h"

#include "data/JsonFields.h"

namespace bd {

nlohmann::ordered_json STPCardParams::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["currency"] = currency;
  j["number"] = number;
  j["cvc"] = cvc;
  j["expMonth"] = expMonth;
  j["expYear"] = expYear;
  j["secret"] = secret;
  return j;
}

STPCardParams STPCardParams::FromJson(const nlohmann::ordered_json& j) {
  STPCardParams p;
  JsonFields::Read(j, "currency", p.currency);
  JsonFields::Read(j, "number", p.number);
  JsonFields::Read(j, "cvc", p.cvc);
  JsonFields::Read(j, "expMonth", p.expMonth);
  JsonFields::Read(j, "expYear", p.expYear);
  JsonFields::Read(j, "secret", p.secret);
  return p;
}

// Number, CVC and secret become true or false by whether they are empty, and the expiry date is
// left out. A new sensitive field stays out of logs unless added here.
nlohmann::ordered_json STPCardParams::ToLogJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["currency"] = currency;
  j["has_number"] = !number.empty();
  j["has_cvc"] = !cvc.empty();
  j["has_secret"] = !secret.empty();
  return j;
}

}  // namespace bd
