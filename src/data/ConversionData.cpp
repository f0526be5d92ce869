/*
 * Maps attribution data to and from JSON, keeping an absent optional string distinct from an empty
 * one.
 */
#include "data/ConversionData.h"

#include "data/JsonFields.h"

namespace bd {

using Json = nlohmann::ordered_json;

ConversionData ConversionData::FromJson(const nlohmann::ordered_json& j) {
  ConversionData r;
  JsonFields::Read(j, "is_first_launch", r.is_first_launch);
  JsonFields::Read(j, "install_time", r.install_time);
  JsonFields::Read(j, "af_status", r.af_status);
  JsonFields::Read(j, "media_source", r.media_source);
  return r;
}

nlohmann::ordered_json ConversionData::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["is_first_launch"] = is_first_launch;
  j["install_time"] = install_time;
  // An unset optional is written as an explicit null; Read treats null like a missing member, so
  // it stays unset after a round trip.
  j["af_status"] = af_status ? Json(*af_status) : Json(nullptr);
  j["media_source"] = media_source ? Json(*media_source) : Json(nullptr);
  return j;
}

}  // namespace bd
