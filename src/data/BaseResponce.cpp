/*
 * Reads and writes the envelope members in place, so a derived record can mix them with its own in
 * one JSON object.
 */
#include "data/BaseResponce.h"

#include "data/JsonFields.h"

namespace bd {

void BaseResponce::ReadBase(const nlohmann::ordered_json& j) {
  JsonFields::Read(j, "code", code);
  JsonFields::Read(j, "time", time);
  JsonFields::Read(j, "message", message);
  // A value of another type is ignored, keeping the empty array.
  if (const auto* n = JsonFields::Member(j, "notification"); n && n->is_array()) notification = *n;
}

void BaseResponce::WriteBase(nlohmann::ordered_json& j) const {
  j["code"] = code;
  j["time"] = time;
  j["message"] = message;
  j["notification"] = notification;
}

}  // namespace bd
