#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Contact mail record sent to native code (opens the mail composer).
struct ContactUSParams {
  std::string mail;
  std::string subject;
  std::string body;

  nlohmann::ordered_json ToJson() const;
  static ContactUSParams FromJson(const nlohmann::ordered_json& j);
};

}  // namespace bd
