#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bd {

// Field readers of the record mapping: a member of the wrong JSON type leaves the field as it was
// (the mapping never throws), numbers convert between integer and floating point.
class JsonFields {
 public:
  using Json = nlohmann::ordered_json;

  static void Read(const Json& j, const char* key, int& out);
  static void Read(const Json& j, const char* key, int64_t& out);
  static void Read(const Json& j, const char* key, float& out);
  static void Read(const Json& j, const char* key, double& out);
  static void Read(const Json& j, const char* key, bool& out);
  static void Read(const Json& j, const char* key, std::string& out);
  // Null or missing member: stays null.
  static void Read(const Json& j, const char* key, std::optional<std::string>& out);
  static void Read(const Json& j, const char* key, std::vector<int>& out);
  static void Read(const Json& j, const char* key, std::vector<std::string>& out);

  // A nested record: an object member fills it, anything else leaves it null.
  template <class T>
  static void Read(const Json& j, const char* key, std::shared_ptr<T>& out) {
    const Json* m = Member(j, key);
    if (m && m->is_object()) out = std::make_shared<T>(T::FromJson(*m));
  }
  // A list of records: an array member fills it; elements that are not objects are skipped.
  template <class T>
  static void Read(const Json& j, const char* key, std::vector<T>& out) {
    const Json* m = Member(j, key);
    if (!m || !m->is_array()) return;
    out.clear();
    for (const auto& e : *m)
      if (e.is_object()) out.push_back(T::FromJson(e));
  }

  template <class T>
  static Json Write(const std::shared_ptr<T>& r) {
    return r ? r->ToJson() : Json(nullptr);
  }
  template <class T>
  static Json WriteList(const std::vector<T>& list) {
    Json a = Json::array();
    for (const auto& e : list) a.push_back(e.ToJson());
    return a;
  }

  // The member, or null when `j` is no object or lacks it.
  static const Json* Member(const Json& j, const char* key);
};

}  // namespace bd
