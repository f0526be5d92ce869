/*
 * Typed values are laid over the preference store by turning each logical key into one or more
 * store keys. Plain ints, floats and strings pass through under the key itself, while the other
 * types add fixed suffixes, so a setter and its getter agree only as long as both build the same
 * names. Arrays need the count as well as the elements: the setters write it last and the getters
 * read it first. No call keeps any state between uses.
 */
#include "persistence/LocalDataTool.h"

#include <algorithm>
#include <cctype>

#include "engine/platform/PreferenceStore.h"

namespace bd {

using engine::PlayerPrefs;

namespace {

// These suffixes are part of the stored key names, so changing one makes every entry already saved
// under it unreachable. They also keep kinds apart: SetBool and SetIntArray on the same key write
// to different entries.
const char* const kBool = "Bool";
const char* const kIntArray = "IntArray";
const char* const kFloatArray = "FloatArray";
const char* const kStringArray = "StringArray";

// For key "best" and the int suffix, element 2 is stored at "bestIntArray2", while the count sits
// at "bestIntArray" with no number.
std::string Element(const std::string& prefix, size_t i) { return prefix + std::to_string(i); }

// A negative or absurd count (a damaged entry) reads as an empty array rather than a huge one.
size_t StoredCount(const std::string& prefix) {
  // The count defaults to 0, so an array that was never stored reads as empty.
  int n = PlayerPrefs::GetInt(prefix, 0);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

void LocalDataTool::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(key, value); }
int LocalDataTool::GetInt(const std::string& key, int dft) { return PlayerPrefs::GetInt(key, dft); }
void LocalDataTool::SetFloat(const std::string& key, float value) { PlayerPrefs::SetFloat(key, value); }
float LocalDataTool::GetFloat(const std::string& key) { return PlayerPrefs::GetFloat(key, 0.0f); }
void LocalDataTool::SetString(const std::string& key, const std::string& value) { PlayerPrefs::SetString(key, value); }
std::string LocalDataTool::GetString(const std::string& key, const std::string& defaultValue) {
  return PlayerPrefs::GetString(key, defaultValue);
}

void LocalDataTool::SetBool(const std::string& key, bool value) {
  // The bool is stored as text, so it has to be read back with GetString and ParseBool; GetInt on
  // this entry would not fit.
  PlayerPrefs::SetString(key + kBool, value ? "True" : "False");
}

bool LocalDataTool::GetBool(const std::string& key) { return ParseBool(PlayerPrefs::GetString(key + kBool, "")); }

// Trims both ends, lower-cases what is left and compares whole words: " True " gives "true" and so
// true, while "1", "yes" or "true x" give false.
bool LocalDataTool::ParseBool(const std::string& text) {
  // The parameter is unsigned char because std::isspace is undefined for negative values, which
  // plain char can hold for bytes above 127.
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(text.begin(), text.end(), isSpace);
  // The search runs backwards, and base() turns its result into the forward position just past the
  // last non-space character.
  auto e = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
  // For text made only of spaces, b is the end and e the beginning, so the range would be
  // reversed; returning here keeps it from reaching the string constructor.
  if (b >= e) return false;
  std::string word(b, e);
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  return word == "true";
}

void LocalDataTool::SetIntArray(const std::string& key, const std::vector<int>& value) {
  const std::string prefix = key + kIntArray;
  // Elements go in before the count. When an array grows from 2 to 3, readers still see 2 elements
  // until the third one is in place.
  for (size_t i = 0; i < value.size(); ++i) PlayerPrefs::SetInt(Element(prefix, i), value[i]);
  PlayerPrefs::SetInt(prefix, static_cast<int>(value.size()));
}

std::vector<int> LocalDataTool::GetIntArray(const std::string& key) {
  const std::string prefix = key + kIntArray;
  std::vector<int> out(StoredCount(prefix));
  // An element missing from the store reads as 0, so the result still has the stored length.
  for (size_t i = 0; i < out.size(); ++i) out[i] = PlayerPrefs::GetInt(Element(prefix, i), 0);
  return out;
}

void LocalDataTool::SetFloatArray(const std::string& key, const std::vector<float>& value) {
  const std::string prefix = key + kFloatArray;
  for (size_t i = 0; i < value.size(); ++i) PlayerPrefs::SetFloat(Element(prefix, i), value[i]);
  PlayerPrefs::SetInt(prefix, static_cast<int>(value.size()));
}

std::vector<float> LocalDataTool::GetFloatArray(const std::string& key) {
  const std::string prefix = key + kFloatArray;
  std::vector<float> out(StoredCount(prefix));
  for (size_t i = 0; i < out.size(); ++i) out[i] = PlayerPrefs::GetFloat(Element(prefix, i), 0.0f);
  return out;
}

void LocalDataTool::SetStringArray(const std::string& key, const std::vector<std::string>& value) {
  const std::string prefix = key + kStringArray;
  for (size_t i = 0; i < value.size(); ++i) PlayerPrefs::SetString(Element(prefix, i), value[i]);
  PlayerPrefs::SetInt(prefix, static_cast<int>(value.size()));
}

std::vector<std::string> LocalDataTool::GetStringArray(const std::string& key) {
  const std::string prefix = key + kStringArray;
  std::vector<std::string> out(StoredCount(prefix));
  // A missing element becomes an empty string and keeps its place, so later indices do not shift.
  for (size_t i = 0; i < out.size(); ++i) out[i] = PlayerPrefs::GetString(Element(prefix, i), "");
  return out;
}

void LocalDataTool::SetVector2(const std::string& key, engine::Vec2 v) {
  PlayerPrefs::SetFloat(key + "Vector2X", v.x);
  PlayerPrefs::SetFloat(key + "Vector2Y", v.y);
}

engine::Vec2 LocalDataTool::GetVector2(const std::string& key) {
  // Each component has its own default, so a missing one reads as 0 without affecting the other.
  return {PlayerPrefs::GetFloat(key + "Vector2X", 0.0f), PlayerPrefs::GetFloat(key + "Vector2Y", 0.0f)};
}

void LocalDataTool::SetVector3(const std::string& key, engine::Vec3 v) {
  PlayerPrefs::SetFloat(key + "Vector3X", v.x);
  PlayerPrefs::SetFloat(key + "Vector3Y", v.y);
  PlayerPrefs::SetFloat(key + "Vector3Z", v.z);
}

engine::Vec3 LocalDataTool::GetVector3(const std::string& key) {
  return {PlayerPrefs::GetFloat(key + "Vector3X", 0.0f), PlayerPrefs::GetFloat(key + "Vector3Y", 0.0f),
          PlayerPrefs::GetFloat(key + "Vector3Z", 0.0f)};
}

void LocalDataTool::SetQuaternion(const std::string& key, engine::Quat q) {
  PlayerPrefs::SetFloat(key + "QuaternionX", q.x);
  PlayerPrefs::SetFloat(key + "QuaternionY", q.y);
  PlayerPrefs::SetFloat(key + "QuaternionZ", q.z);
  PlayerPrefs::SetFloat(key + "QuaternionW", q.w);
}

engine::Quat LocalDataTool::GetQuaternion(const std::string& key) {
  // With nothing stored, all four components read as 0, W included, which differs from the
  // identity rotation (0, 0, 0, 1).
  return {PlayerPrefs::GetFloat(key + "QuaternionX", 0.0f), PlayerPrefs::GetFloat(key + "QuaternionY", 0.0f),
          PlayerPrefs::GetFloat(key + "QuaternionZ", 0.0f), PlayerPrefs::GetFloat(key + "QuaternionW", 0.0f)};
}

}  // namespace bd
