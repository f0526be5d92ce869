#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/task/Task.h"
#include "util/BoundedJson.h"

namespace bd {

// The client's shared toolbox: time stamps, digests, JSON-to-record decoding, delayed calls,
// widget lookup by child path, compact number and age texts, device and install identifiers.
class GameTool {
 public:
  using Json = nlohmann::ordered_json;

  // --- time ------------------------------------------------------------------------------------
  // The device's local wall-clock time as seconds since 1970-01-01 00:00:00, not converted to
  // UTC, rounded to the nearest second (halves to even).
  static int64_t GetTimestamp();
  static int64_t GetTimestamp(std::chrono::system_clock::time_point now);
  // "Time: " + the age of `time` on the server clock ("1 minute ago", "5 minutes ago", ...).
  static std::string GetServerTianmeStr(int64_t time);
  static std::string GetServerTianmeStr(int64_t time, int64_t serverNow);
  static int64_t GetUnixTimeStamp(std::chrono::system_clock::time_point date);
  static std::chrono::system_clock::time_point GetUnixDateTime(int64_t seconds);
  // Seconds of 00:00:00 of the device's local day holding `seconds`.
  static int64_t GetDayStartStamp(int64_t seconds);

  // --- digests and randomness -------------------------------------------------------------------
  // MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
  static std::string EncryptString(std::string_view text);
  // 32-bit integer from 4 cryptographically random bytes.
  static int32_t GetRandomSeed();

  // --- JSON to record ---------------------------------------------------------------------------
  // Decodes JSON text into a record by field names (T::FromJson when the record has one, else the
  // JSON library's mapping). Null, with an error line, when the text is no JSON or decodes to nothing.
  template <class T>
  static std::shared_ptr<T> JsonToObject(std::string_view text);
  template <class T>
  static std::shared_ptr<T> JsonDataToObject(const Json& data);
  static bool JsonHasKey(const Json& json, const std::string& key);
  // Whether the text is a JSON object or array (after trimming CR, LF and spaces at both ends).
  static bool IsJsonText(std::string_view text);
  // The text with the values of secret-looking JSON members (authorization, token, password,
  // secret, card fields) replaced by "***", for log lines.
  static std::string RedactSecrets(std::string_view text);

  // --- numbers ----------------------------------------------------------------------------------
  // 1500 -> "1.5K", 2000000 -> "2M", 1234567890 -> "1.23456789B"; up to 15 significant digits.
  static std::string SimplifyNumber(double value);
  static bool IsFloatEqual(float a, float b);
  // (rx + cos(rad) * dis, ry + sin(rad) * dis)
  static engine::Vec2 Polar(float rx, float ry, float rad, float dis);

  // --- delayed calls ----------------------------------------------------------------------------
  // Once after `delay` seconds of real time, whatever the time scale; survives scene loads.
  static void DelayAction(std::function<void()> action, float delay);
  // As DelayAction, but the delay follows the time scale.
  static void DelayNoUpdateAction(std::function<void()> action, float delay);
  // A task that waits `delay` scaled seconds, then calls the action; run it on a component.
  static engine::Task DelayToInvoke(std::function<void()> action, float delay);
  static void PauseGame();
  static void RestartGame();

  // --- widget lookup ----------------------------------------------------------------------------
  // When the slot is empty: the child of `parent` at `path` (the parent itself for an empty
  // path). A missing child leaves the slot empty; a filled slot is never changed.
  static void InitializeSceneObject(engine::GameObject*& slot, engine::Transform* parent, const std::string& path);
  static void InitializeSceneObject(engine::Handle<engine::GameObject>& slot, engine::Transform* parent,
                                    const std::string& path);
  // As above, storing the child's component of type T, added when the child has none.
  template <class T>
  static void InitializeCompont(T*& slot, engine::Transform* parent, const std::string& path);

  // --- device and install ids -------------------------------------------------------------------
  static std::string GetBundleId();
  // The platform's unique device identifier, from the device-info source set at start-up.
  static std::string GetUDID();
  // The attribution service's install id, or "NONE_APPSFLYER_ID" when it has none.
  static std::string GetAttributionId();
  static bool HasAttributionId();
  // Filled by the parts that own these values (device info, attribution service, server clock).
  static void SetUDIDSource(std::function<std::string()> source);
  static void SetAttributionIdSource(std::function<std::string()> source);
  static void SetServerTimeSource(std::function<int64_t()> source);

  // --- no-ops kept for callers ----------------------------------------------------------------
  static void SendEvent(const std::string& name, const std::string& value);
  static void SendAfPurchase(const std::string& value);
  static void ShowTip(const std::string& text, float delay);
  static void ShowADCloseTips();
  static inline bool bShowCloseADTips = false;

 private:
  static engine::Transform* Child(engine::Transform* parent, const std::string& path);
  static void LogNotJson(std::string_view text);
  static void LogDecodeFailed(std::string_view text);
  template <class T>
  static std::shared_ptr<T> Decode(const Json& value, std::string_view text);
};

template <class T>
std::shared_ptr<T> GameTool::Decode(const Json& value, std::string_view text) {
  try {
    if constexpr (requires { T::FromJson(value); }) {
      if (value.is_object()) return std::make_shared<T>(T::FromJson(value));
    } else {
      if (!value.is_null()) return std::make_shared<T>(value.template get<T>());
    }
  } catch (const std::exception&) {
  }
  LogDecodeFailed(text);
  return nullptr;
}

template <class T>
std::shared_ptr<T> GameTool::JsonToObject(std::string_view text) {
  if (!IsJsonText(text)) {
    LogNotJson(text);
    return nullptr;
  }
  Json value = BoundedJson::Parse(text);
  return Decode<T>(value, text);
}

template <class T>
std::shared_ptr<T> GameTool::JsonDataToObject(const Json& data) {
  const std::string text = data.dump();
  return Decode<T>(data, text);
}

template <class T>
void GameTool::InitializeCompont(T*& slot, engine::Transform* parent, const std::string& path) {
  if (slot) return;
  engine::Transform* t = Child(parent, path);
  if (!t) return;
  engine::GameObject* obj = t->gameObject();
  slot = obj->GetComponent<T>();
  if (!slot) slot = obj->AddComponent<T>();
}

}  // namespace bd
