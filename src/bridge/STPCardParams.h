#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Card charge record sent to the device's payment SDK. `number`, `cvc` and `secret` (the
// payment's client secret) go to native code only: never log ToJson(), log ToLogJson().
struct STPCardParams {
  std::string currency;
  std::string number;
  std::string cvc;
  int expMonth = 0;
  int expYear = 0;
  std::string secret;

  nlohmann::ordered_json ToJson() const;
  static STPCardParams FromJson(const nlohmann::ordered_json& j);
  // What may be written to a log: the currency and whether the card fields are present.
  nlohmann::ordered_json ToLogJson() const;
};

}  // namespace bd
