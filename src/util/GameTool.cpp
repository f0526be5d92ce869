/*
 * Gathers static helpers for time, ids, JSON checks, number texts, delayed calls and widget
 * lookup. Values owned elsewhere (device id, attribution id, server time) come through replaceable
 * source functions, which are asked on each use and have a fallback while unset. Delayed calls go
 * to the engine's task runner under one object in the persistent scene, while DelayToInvoke
 * returns a coroutine for the caller to run. Text logged after a failed JSON decode first passes
 * through RedactSecrets.
 */
#include "util/GameTool.h"

#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <regex>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "util/BoundedJson.h"
#include "util/Digest.h"
#include "util/GameLog.h"

#ifndef BD_BUNDLE_ID
// Applies only when the build does not define BD_BUNDLE_ID itself.
#define BD_BUNDLE_ID "com.bladeduel.game"
#endif

namespace bd {

namespace {

// The static lives inside the function, so it is constructed on first use and a setter can run at
// any point of start-up. It stays empty until set.
std::function<std::string()>& UdidSource() {
  static std::function<std::string()> f;
  return f;
}
std::function<std::string()>& AttributionSource() {
  static std::function<std::string()> f;
  return f;
}
std::function<int64_t()>& ServerTimeSource() {
  static std::function<int64_t()> f;
  return f;
}

// The object that owns delayed calls: it survives scene loads, so the calls do too.
engine::Handle<engine::GameObject> DelayRunner() {
  // Created on first use, and again whenever the handle tests false.
  static engine::Handle<engine::GameObject> runner;
  if (!runner) {
    auto& persistent = engine::Engine::Get().Scenes().PersistentScene();
    runner = persistent.CreateObject("GameTool Delay Runner")->handle();
  }
  return runner;
}

// Shared path of DelayAction and DelayNoUpdateAction; realTime decides whether the wait ignores
// the time scale. An empty action is dropped silently.
void Delay(std::function<void()> action, float delay, bool realTime) {
  if (!action) return;
  if (!engine::Engine::Exists()) {
    GameLog::Error("GameTool: delayed call without a running engine is dropped");
    return;
  }
  engine::Engine::Get().Tasks().After(DelayRunner(), delay, std::move(action), realTime);
}

// Expects a positive divisor. Ties go to the even quotient: 25 / 10 gives 2 and 35 / 10 gives 4.
int64_t RoundHalfEven(int64_t value, int64_t divisor) {
  int64_t q = value / divisor, r = value % divisor;
  // C++ division truncates towards zero, so a negative remainder is moved to the floor first. For
  // -15 / 10, q = -1 and r = -5 become -2 and 5; the tie leaves the even -2.
  if (r < 0) {
    --q;
    r += divisor;
  }
  if (2 * r > divisor || (2 * r == divisor && (q & 1) != 0)) ++q;
  return q;
}

std::string General(double v) {
  char buf[64];
  // Drops trailing zeros and switches to exponent form from 1e15 upwards.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

// --- time --------------------------------------------------------------------------------------

int64_t GameTool::GetTimestamp() { return GetTimestamp(std::chrono::system_clock::now()); }

int64_t GameTool::GetTimestamp(std::chrono::system_clock::time_point now) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  std::time_t whole = static_cast<std::time_t>(ns / 1'000'000'000);
  std::tm local{};
  localtime_r(&whole, &local);
  // The zone offset is added before rounding, so a device two hours ahead of UTC gets 7200 seconds
  // more than the Unix time.
  return RoundHalfEven(ns + static_cast<int64_t>(local.tm_gmtoff) * 1'000'000'000, 1'000'000'000);
}

std::string GameTool::GetServerTianmeStr(int64_t time) {
  auto& source = ServerTimeSource();
  return GetServerTianmeStr(time, source ? source() : GetTimestamp());
}

std::string GameTool::GetServerTianmeStr(int64_t time, int64_t serverNow) {
  // Upper bounds are inclusive: 3600 s is still "60 minutes ago". A time ahead of the server clock
  // gives a negative difference and reads "1 minute ago". Months count as 30 days and years as
  // 360.
  const int64_t d = serverNow - time;
  std::string age;
  if (d <= 60) age = "1 minute ago";
  else if (d <= 3600) age = std::to_string(d / 60) + " minutes ago";
  else if (d <= 86400) age = std::to_string(d / 3600) + " hours ago";
  else if (d <= 2592000) age = std::to_string(d / 86400) + " days ago";
  else if (d <= 31104000) age = std::to_string(d / 2592000) + " mouths ago";
  else age = std::to_string(d / 31104000) + " years ago";
  return "Time: " + age;
}

int64_t GameTool::GetUnixTimeStamp(std::chrono::system_clock::time_point date) {
  // Floor rather than truncation, so half a second before 1970 gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
}

std::chrono::system_clock::time_point GameTool::GetUnixDateTime(int64_t seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

int64_t GameTool::GetDayStartStamp(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Lets mktime work out whether daylight saving applies at midnight; on a changeover day that can
  // differ from the flag localtime_r set for the given moment.
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

// --- digests and randomness --------------------------------------------------------------------

std::string GameTool::EncryptString(std::string_view text) { return Digest::Md5Hex(text); }

int32_t GameTool::GetRandomSeed() {
  unsigned char b[4];
  randombytes_buf(b, sizeof b);
  // Assembled as unsigned, lowest byte first, so the top byte is not shifted into a sign bit; the
  // result may be negative.
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// --- JSON --------------------------------------------------------------------------------------

bool GameTool::IsJsonText(std::string_view text) { return BoundedJson::IsContainerText(text); }

bool GameTool::JsonHasKey(const Json& json, const std::string& key) { return json.is_object() && json.contains(key); }

// A member matches when its name contains one of the words, in any letter case. The first group
// keeps the name and colon; the second takes a quoted string, escapes included, or a bare value.
// So "access_token": 12345 becomes "access_token": "***".
std::string GameTool::RedactSecrets(std::string_view text) {
  static const std::regex member(
      R"re(("[^"]*(?:authorization|token|password|secret|cvc|card|expiration|postal)[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re",
      std::regex::icase);
  return std::regex_replace(std::string(text), member, "$1\"***\"");
}

// Decoding failures log the text for the developer, never a secret it may carry (a login reply
// holds the token).
void GameTool::LogNotJson(std::string_view text) {
  GameLog::Error("json转model失败，不是json数据: " + RedactSecrets(text));
}
void GameTool::LogDecodeFailed(std::string_view text) { GameLog::Error("json转model失败: " + RedactSecrets(text)); }

// --- numbers -----------------------------------------------------------------------------------

std::string GameTool::SimplifyNumber(double value) {
  // Tested from the largest unit down, without rounding up to the next: 999999 gives "999.999K".
  // Negative values fall through to the last line unshortened.
  if (value >= 1'000'000'000) return General(value / 1e9) + "B";
  if (value >= 1'000'000) return General(value / 1e6) + "M";
  if (value >= 1000) return General(value / 1000) + "K";
  return General(value);
}

// The tolerance is absolute, not relative to the size of the values; NaN equals nothing.
bool GameTool::IsFloatEqual(float a, float b) { return std::fabs(a - b) < 0.00001f; }

// The angle is in radians from the x axis: centre (1, 2), angle 0 and distance 3 give (4, 2).
engine::Vec2 GameTool::Polar(float rx, float ry, float rad, float dis) {
  return {rx + std::cos(rad) * dis, ry + std::sin(rad) * dis};
}

// --- delayed calls -----------------------------------------------------------------------------

void GameTool::DelayAction(std::function<void()> action, float delay) { Delay(std::move(action), delay, true); }
// This delay stands still while PauseGame holds the time scale at 0; DelayAction's runs on.
void GameTool::DelayNoUpdateAction(std::function<void()> action, float delay) {
  Delay(std::move(action), delay, false);
}

// The action is taken by value so that the coroutine's frame owns it across the wait; a reference
// could dangle by then.
engine::Task GameTool::DelayToInvoke(std::function<void()> action, float delay) {
  co_await engine::WaitForSeconds(delay);
  if (action) action();
}

void GameTool::PauseGame() { engine::Time::SetTimeScale(0); }
// Sets the scale to 1, whatever it was before the pause.
void GameTool::RestartGame() { engine::Time::SetTimeScale(1); }

// --- widget lookup -----------------------------------------------------------------------------

engine::Transform* GameTool::Child(engine::Transform* parent, const std::string& path) {
  if (!parent) return nullptr;
  return path.empty() ? parent : parent->Find(path);
}

void GameTool::InitializeSceneObject(engine::GameObject*& slot, engine::Transform* parent, const std::string& path) {
  if (slot) return;
  if (engine::Transform* t = Child(parent, path)) slot = t->gameObject();
}

void GameTool::InitializeSceneObject(engine::Handle<engine::GameObject>& slot, engine::Transform* parent,
                                     const std::string& path) {
  if (slot) return;
  if (engine::Transform* t = Child(parent, path)) slot = t->gameObject()->handle();
}

// --- device and install ids --------------------------------------------------------------------

std::string GameTool::GetBundleId() { return BD_BUNDLE_ID; }

std::string GameTool::GetUDID() {
  auto& source = UdidSource();
  if (source) return source();
  // Limits the error to one line per run, however often the id is asked for.
  static bool warned = false;
  if (!warned) {
    warned = true;
    GameLog::Error("GameTool: no device identifier source set");
  }
  return "";
}

// The check must come first, since calling an empty std::function throws. The source is asked
// twice here, once for the check and once for the value.
std::string GameTool::GetAttributionId() { return HasAttributionId() ? AttributionSource()() : "NONE_APPSFLYER_ID"; }

bool GameTool::HasAttributionId() {
  auto& source = AttributionSource();
  return source && !source().empty();
}

// Each setter replaces the earlier source; passing an empty function brings the fallback back.
void GameTool::SetUDIDSource(std::function<std::string()> s) { UdidSource() = std::move(s); }
void GameTool::SetAttributionIdSource(std::function<std::string()> s) { AttributionSource() = std::move(s); }
void GameTool::SetServerTimeSource(std::function<int64_t()> s) { ServerTimeSource() = std::move(s); }

// --- no-ops ------------------------------------------------------------------------------------

void GameTool::SendEvent(const std::string&, const std::string&) {}
void GameTool::SendAfPurchase(const std::string&) {}
void GameTool::ShowTip(const std::string&, float) {}
// Displays nothing; it only raises the flag.
void GameTool::ShowADCloseTips() { bShowCloseADTips = true; }

}  // namespace bd
