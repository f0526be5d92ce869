/*
 * Maps a login reply to and from one flat JSON object that holds the envelope and the player's own
 * members side by side; only the balance is nested.
 */
#include "data/LoginResponce.h"

#include "data/JsonFields.h"

namespace bd {

LoginResponce LoginResponce::FromJson(const nlohmann::ordered_json& j) {
  LoginResponce r;
  // The envelope is read from the same object, not from a sub-object.
  r.ReadBase(j);
  JsonFields::Read(j, "user_id", r.user_id);
  JsonFields::Read(j, "authorization", r.authorization);
  JsonFields::Read(j, "country", r.country);
  JsonFields::Read(j, "country_code", r.country_code);
  JsonFields::Read(j, "date", r.date);
  JsonFields::Read(j, "email", r.email);
  JsonFields::Read(j, "head_index", r.head_index);
  JsonFields::Read(j, "name", r.name);
  JsonFields::Read(j, "show_guide", r.show_guide);
  // Stays null unless the member is an object, so users must test it.
  JsonFields::Read(j, "balance", r.balance);
  JsonFields::Read(j, "login_reward_claimed", r.login_reward_claimed);
  return r;
}

nlohmann::ordered_json LoginResponce::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  WriteBase(j);
  j["user_id"] = user_id;
  // The token is part of the output, so this JSON must not be logged either.
  j["authorization"] = authorization;
  j["country"] = country;
  j["country_code"] = country_code;
  j["date"] = date;
  j["email"] = email;
  j["head_index"] = head_index;
  j["name"] = name;
  j["show_guide"] = show_guide;
  j["balance"] = JsonFields::Write(balance);
  j["login_reward_claimed"] = login_reward_claimed;
  return j;
}

}  // namespace bd
