#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Tolerant typed readers of reply members: a missing member or a null value gives the default,
// numbers, booleans and numeric texts convert; anything unusable is logged and gives the default.
class JsonTool {
 public:
  using Json = nlohmann::ordered_json;

  static bool ContainsKey(const Json& json, const std::string& key);
  static int32_t GetInt(const Json& json, const std::string& key, int32_t def = 0);
  static int64_t GetLong(const Json& json, const std::string& key, int64_t def = 0);
  static float GetFloat(const Json& json, const std::string& key, float def = 0);
  static std::string GetString(const Json& json, const std::string& key, const std::string& def = "");

  // The JSON text with the members that carry secrets (login token, client secret, password)
  // blanked at any depth: the only form in which a reply may reach the log.
  static std::string SecretsRedacted(const Json& value);

  // The JSON reader's name of a value's type ("Object", "Array", "String", ...).
  static const char* TypeName(const Json& value);
};

}  // namespace bd
