/*
 * Converts the mail record to and from a JSON object under three keys, which must stay the same in
 * both methods for a round trip.
 */
#include "bridge/ContactUSParams.h"

#include "data/JsonFields.h"

namespace bd {

nlohmann::ordered_json ContactUSParams::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["mail"] = mail;
  j["subject"] = subject;
  j["body"] = body;
  return j;
}

ContactUSParams ContactUSParams::FromJson(const nlohmann::ordered_json& j) {
  ContactUSParams p;
  JsonFields::Read(j, "mail", p.mail);
  JsonFields::Read(j, "subject", p.subject);
  JsonFields::Read(j, "body", p.body);
  return p;
}

}  // namespace bd
