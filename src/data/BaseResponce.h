#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Envelope members that some reply records carry; not expected inside "data".
struct BaseResponce {
  int code = 0;
  int time = 0;
  std::string message;
  nlohmann::ordered_json notification = nlohmann::ordered_json::array();

  void ReadBase(const nlohmann::ordered_json& j);
  void WriteBase(nlohmann::ordered_json& j) const;
};

}  // namespace bd
