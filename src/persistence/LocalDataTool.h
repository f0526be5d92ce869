#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace bd {

// The typed preference store: thin forwards for the store's three native types plus fixed
// encodings for booleans, arrays, vectors and quaternions. Holds nothing itself: every call goes
// straight to the store, so a value written anywhere is seen everywhere at once.
//
// Entries, for a key K: a bool is the text "True"/"False" at K + "Bool"; an array keeps its count
// at K + "IntArray" (or "FloatArray", "StringArray") and element i at that name + i; vectors and
// quaternions keep one float per component at K + "Vector2X", K + "Vector3Z", K + "QuaternionW", ...
class LocalDataTool {
 public:
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int dft = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");

  static void SetBool(const std::string& key, bool value);
  // True when the entry reads as the word true in any case, spaces around it allowed; else false.
  static bool GetBool(const std::string& key);

  // Elements beyond a new, shorter length stay in the store and are ignored by later reads.
  static void SetIntArray(const std::string& key, const std::vector<int>& value);
  static std::vector<int> GetIntArray(const std::string& key);
  static void SetFloatArray(const std::string& key, const std::vector<float>& value);
  static std::vector<float> GetFloatArray(const std::string& key);
  static void SetStringArray(const std::string& key, const std::vector<std::string>& value);
  static std::vector<std::string> GetStringArray(const std::string& key);

  static void SetVector2(const std::string& key, engine::Vec2 value);
  static engine::Vec2 GetVector2(const std::string& key);
  static void SetVector3(const std::string& key, engine::Vec3 value);
  static engine::Vec3 GetVector3(const std::string& key);
  static void SetQuaternion(const std::string& key, engine::Quat value);
  static engine::Quat GetQuaternion(const std::string& key);

  // The boolean text rule on its own: "true"/"false" in any case, surrounding white space allowed.
  static bool ParseBool(const std::string& text);
};

}  // namespace bd
