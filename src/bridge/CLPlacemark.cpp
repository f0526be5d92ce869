/*
 * Turns a place record into a JSON object and back, using the same twelve keys in both directions.
 * DesktopNative dumps the ToJson result as the text of its location answer.
 */
#include "bridge/CLPlacemark.h"

#include "data/JsonFields.h"

namespace bd {

CLPlacemark CLPlacemark::FromJson(const nlohmann::ordered_json& j) {
  // The keys are matched letter for letter, so a spelling such as "ISOcountryCode" has to change
  // here and in ToJson together.
  CLPlacemark p;
  JsonFields::Read(j, "name", p.name);
  JsonFields::Read(j, "thoroughfare", p.thoroughfare);
  JsonFields::Read(j, "subThoroughfare", p.subThoroughfare);
  JsonFields::Read(j, "locality", p.locality);
  JsonFields::Read(j, "subLocality", p.subLocality);
  JsonFields::Read(j, "administrativeArea", p.administrativeArea);
  JsonFields::Read(j, "subAdministrativeArea", p.subAdministrativeArea);
  JsonFields::Read(j, "postalCode", p.postalCode);
  JsonFields::Read(j, "ISOcountryCode", p.ISOcountryCode);
  JsonFields::Read(j, "country", p.country);
  JsonFields::Read(j, "inlandWater", p.inlandWater);
  JsonFields::Read(j, "ocean", p.ocean);
  return p;
}

nlohmann::ordered_json CLPlacemark::ToJson() const {
  // Empty members are written too, as "", so a reader finds each key present. ordered_json keeps
  // the keys in the order they are assigned.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = name;
  j["thoroughfare"] = thoroughfare;
  j["subThoroughfare"] = subThoroughfare;
  j["locality"] = locality;
  j["subLocality"] = subLocality;
  j["administrativeArea"] = administrativeArea;
  j["subAdministrativeArea"] = subAdministrativeArea;
  j["postalCode"] = postalCode;
  j["ISOcountryCode"] = ISOcountryCode;
  j["country"] = country;
  j["inlandWater"] = inlandWater;
  j["ocean"] = ocean;
  return j;
}

}  // namespace bd
