#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// A reverse-geocoded place as native code reports it; members read by key, missing ones empty.
struct CLPlacemark {
  std::string name;
  std::string thoroughfare;
  std::string subThoroughfare;
  std::string locality;
  std::string subLocality;
  std::string administrativeArea;
  std::string subAdministrativeArea;
  std::string postalCode;
  std::string ISOcountryCode;
  std::string country;
  std::string inlandWater;
  std::string ocean;

  static CLPlacemark FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
