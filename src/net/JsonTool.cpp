/*
 * Reads members of server replies into plain types without throwing over a member that is missing
 * or of the wrong kind. The typed readers start at Member, which folds "not an object", "absent"
 * and "null" into one null pointer, and then choose a conversion by the value's JSON type. GetInt
 * and GetLong share one template, so their rules differ only in range. When a container stands
 * where a number was expected, the whole enclosing object is logged, after its secrets are
 * blanked.
 */
#include "net/JsonTool.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "util/GameLog.h"

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

// The pointer leads into the caller's JSON, so it holds only while that object lives unchanged.
const Json* Member(const Json& json, const std::string& key) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

// Optional "-", then decimal digits, stopping at the first "."; anything else fails.
template <class I>
bool ParseIntegerText(const std::string& s, I& out) {
  // Writes the output only on success. "12.9" gives 12, and text after the point is not checked;
  // "", "-" and ".5" fail for lack of a digit before the point.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  size_t digitsStart = i;
  // Accumulate as a negative number so that the minimum value fits.
  I value = 0;
  for (; i < s.size() && s[i] != '.'; ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    int d = c - '0';
    // Tests for overflow before it happens, since signed overflow is undefined. For 32 bits and a
    // value of -214748364, the digit 8 gives the limit -214748364 and passes, reaching exactly the
    // minimum; the digit 9 gives -214748363 and fails.
    if (value < (std::numeric_limits<I>::min() + d) / 10) return false;
    value = static_cast<I>(value * 10 - d);
  }
  if (i == digitsStart) return false;
  if (!negative) {
    // The minimum has no positive counterpart: "-2147483648" is valid for 32 bits, "2147483648" is
    // not.
    if (value == std::numeric_limits<I>::min()) return false;
    value = static_cast<I>(-value);
  }
  out = value;
  return true;
}

// The op text only names the public reader in log lines.
template <class I>
I ReadInteger(const Json& json, const std::string& key, I def, const char* op) {
  const Json* m = Member(json, key);
  if (!m) return def;
  switch (m->type()) {
    case Json::value_t::number_integer:
      return static_cast<I>(m->get<int64_t>());  // a wider value is truncated
    case Json::value_t::number_unsigned:
      return static_cast<I>(m->get<uint64_t>());
    case Json::value_t::number_float: {
      // 2.5 becomes 2 and 3.5 becomes 4.
      double r = std::nearbyint(m->get<double>());  // half to even under the default rounding
      // The upper bound is the negated minimum, a power of two that a double holds exactly. The
      // 64-bit maximum would round up when converted and let through a value one too large for the
      // cast.
      if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<I>::min()) ||
          r >= -static_cast<double>(std::numeric_limits<I>::min()))
        return def;
      return static_cast<I>(r);
    }
    case Json::value_t::boolean:
      return m->get<bool>() ? 1 : 0;
    case Json::value_t::string: {
      I v = 0;
      if (ParseIntegerText(m->get<std::string>(), v)) return v;
      GameLog::Log(std::string("JsonTool:") + op + " error2:" + key);
      return def;
    }
    case Json::value_t::object:
    case Json::value_t::array:
      GameLog::Log(std::string("JsonTool:") + op + " error1:" + JsonTool::TypeName(*m) + ",key:" + key);
      GameLog::Log(JsonTool::SecretsRedacted(json));
      return def;
    default:
      GameLog::Log(std::string("JsonTool:") + op + " error3:" + JsonTool::TypeName(*m) + ",key:" + key);
      return def;
  }
}

// Blanks a matching member whole, whatever its type, and searches the others at every level. Names
// must match exactly, including case, so a new secret member has to be added to this list.
void Redact(Json& v) {
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& k = it.key();
      if (k == "authorization" || k == "client_secret" || k == "password" || k == "token") it.value() = "***";
      else Redact(it.value());
    }
  } else if (v.is_array()) {
    for (auto& e : v) Redact(e);
  }
}

}  // namespace

// Works on a copy so that the caller's reply keeps its values. Invalid UTF-8 is replaced in the
// output, because the default error handling would throw while writing a log line.
std::string JsonTool::SecretsRedacted(const Json& value) {
  Json copy = value;
  Redact(copy);
  return copy.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* JsonTool::TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "Object";
    case Json::value_t::array: return "Array";
    case Json::value_t::string: return "String";
    case Json::value_t::boolean: return "Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "Int";
    case Json::value_t::number_float: return "Double";
    case Json::value_t::null: return "None";
    default: return "Unknown";
  }
}

// A member holding null counts as present here, although the typed readers give their default for
// it.
bool JsonTool::ContainsKey(const Json& json, const std::string& key) {
  return json.is_object() && json.contains(key);
}

int32_t JsonTool::GetInt(const Json& json, const std::string& key, int32_t def) {
  return ReadInteger<int32_t>(json, key, def, "GetInt");
}

int64_t JsonTool::GetLong(const Json& json, const std::string& key, int64_t def) {
  return ReadInteger<int64_t>(json, key, def, "GetLong");
}

float JsonTool::GetFloat(const Json& json, const std::string& key, float def) {
  const Json* m = Member(json, key);
  if (!m) return def;
  switch (m->type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return m->get<float>();
    case Json::value_t::boolean:
      return m->get<bool>() ? 1.0f : 0.0f;
    case Json::value_t::string: {
      const std::string s = m->get<std::string>();
      // A plain decimal number: sign, digits, one point, an exponent; no hex, no "inf"/"nan".
      bool ok = !s.empty() && s.find_first_not_of("+-.0123456789eE") == std::string::npos;
      char* end = nullptr;
      // strtof sets errno on a range error but never clears it, so an old error would otherwise
      // spoil a good number.
      errno = 0;
      float v = ok ? std::strtof(s.c_str(), &end) : 0.0f;
      // The character filter still lets through texts such as "1e" or "1-2"; requiring the parse
      // to reach the end refuses them. "1.5e3" gives 1500, while "1e99" is out of range and gives
      // the default.
      if (ok && end == s.c_str() + s.size() && errno == 0) return v;
      GameLog::Log("JsonTool:GetFloat error2:" + key);
      return def;
    }
    case Json::value_t::object:
    case Json::value_t::array:
      GameLog::Log(std::string("JsonTool:GetFloat error1:") + TypeName(*m) + ",key:" + key);
      GameLog::Log(JsonTool::SecretsRedacted(json));
      return def;
    default:
      GameLog::Log(std::string("JsonTool:GetFloat error3:") + TypeName(*m) + ",key:" + key);
      return def;
  }
}

// Values other than strings come back as their JSON text: 5 as "5", true as "true", an object as
// compact JSON.
std::string JsonTool::GetString(const Json& json, const std::string& key, const std::string& def) {
  const Json* m = Member(json, key);
  if (!m) return def;
  if (m->is_string()) return m->get<std::string>();
  return m->dump();
}

}  // namespace bd
