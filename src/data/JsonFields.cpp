/*
 * Implements the tolerant field readers that the records' FromJson methods rely on. Each reader
 * looks its key up through Member and assigns the field only after the value converts, so defaults
 * survive missing or mistyped members. Numeric fields share AsNumber and AsInteger.
 */
#include "data/JsonFields.h"

#include <cmath>
#include <limits>

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

// A number member as a double; false for any other type.
bool AsNumber(const Json& m, double& out) {
  if (!m.is_number()) return false;
  out = m.get<double>();
  // The result is already written when this check fails, so callers pass a scratch double, not the
  // field itself.
  return std::isfinite(out);
}

template <class I>
bool AsInteger(const Json& m, I& out) {
  if (m.is_number_integer()) {
    // Unsigned values are compared as uint64_t first; read as int64_t, one above its maximum would
    // turn negative.
    if (m.is_number_unsigned()) {
      auto u = m.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return false;
      out = static_cast<I>(u);
      return true;
    }
    auto v = m.get<int64_t>();
    if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) return false;
    out = static_cast<I>(v);
    return true;
  }
  double d;
  if (!AsNumber(m, d)) return false;
  d = std::nearbyint(d);
  if (d < static_cast<double>(std::numeric_limits<I>::min()) || d > static_cast<double>(std::numeric_limits<I>::max()))
    return false;
  out = static_cast<I>(d);
  return true;
}

}  // namespace

// The pointer refers into j, so it must not outlive j or a change to it.
const Json* JsonFields::Member(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

void JsonFields::Read(const Json& j, const char* key, int& out) {
  if (const Json* m = Member(j, key)) AsInteger(*m, out);
}

void JsonFields::Read(const Json& j, const char* key, int64_t& out) {
  if (const Json* m = Member(j, key)) AsInteger(*m, out);
}

void JsonFields::Read(const Json& j, const char* key, float& out) {
  double d;
  if (const Json* m = Member(j, key); m && AsNumber(*m, d)) out = static_cast<float>(d);
}

void JsonFields::Read(const Json& j, const char* key, double& out) {
  double d;
  if (const Json* m = Member(j, key); m && AsNumber(*m, d)) out = d;
}

void JsonFields::Read(const Json& j, const char* key, bool& out) {
  const Json* m = Member(j, key);
  if (!m) return;
  if (m->is_boolean()) out = m->get<bool>();
  else if (m->is_number_integer()) out = m->get<int64_t>() != 0;
}

void JsonFields::Read(const Json& j, const char* key, std::string& out) {
  const Json* m = Member(j, key);
  if (!m) return;
  if (m->is_string()) out = m->get<std::string>();
  else if (m->is_number() || m->is_boolean()) out = m->dump();
}

void JsonFields::Read(const Json& j, const char* key, std::optional<std::string>& out) {
  const Json* m = Member(j, key);
  if (!m || m->is_null()) return;
  std::string s;
  Read(j, key, s);
  // Without this type test, an object or array would set the optional to an empty string.
  if (m->is_string() || m->is_number() || m->is_boolean()) out = std::move(s);
}

void JsonFields::Read(const Json& j, const char* key, std::vector<int>& out) {
  const Json* m = Member(j, key);
  if (!m || !m->is_array()) return;
  // Cleared only once an array is found, so a mistyped member keeps the old list.
  out.clear();
  for (const auto& e : *m) {
    int v = 0;
    // Dropped elements close the gap: [1, "x", 3] gives [1, 3].
    if (AsInteger(e, v)) out.push_back(v);
  }
}

void JsonFields::Read(const Json& j, const char* key, std::vector<std::string>& out) {
  const Json* m = Member(j, key);
  if (!m || !m->is_array()) return;
  out.clear();
  // Unlike a single string field, numbers and booleans are skipped here, not turned into text.
  for (const auto& e : *m)
    if (e.is_string()) out.push_back(e.get<std::string>());
}

}  // namespace bd
