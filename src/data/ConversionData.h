#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Conversion data delivered by the install-attribution service.
struct ConversionData {
  bool is_first_launch = false;
  std::string install_time;
  std::optional<std::string> af_status;  // null when the service sent none
  std::optional<std::string> media_source;

  static ConversionData FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
