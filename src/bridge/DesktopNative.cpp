/*
 * Answers the bridge calls from the configured country, the process environment and the operating
 * system. The constructor settles the place once, and the location requests then share
 * AnswerLocation, which queues its replies on NativeMessageQueue instead of calling back directly.
 * Language, time zone and device queries return their result at once. Mail and card requests are
 * parsed from JSON text first, and what gets logged is rebuilt from the parsed record, not copied
 * from the input.
 */
#include "bridge/DesktopNative.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "bridge/ContactUSParams.h"
#include "bridge/NativeMessageQueue.h"
#include "bridge/STPCardParams.h"
#include "util/GameLog.h"

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Checks the shape only: "ZZ" passes although it is in no list here. The casts matter because
// isalpha is undefined for negative char values.
bool IsCountryCode(const std::string& s) {
  return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) && std::isalpha(static_cast<unsigned char>(s[1]));
}

}  // namespace

// "us" gives a place with code "US" and country "United States". "none" in any letter case leaves
// hasPlace_ false silently, while "USA" does the same but logs an error.
DesktopNative::DesktopNative(std::string location) : location_(std::move(location)) {
  if (IsCountryCode(location_)) {
    hasPlace_ = true;
    place_.name = "Desktop";
    place_.ISOcountryCode = Upper(location_);
    place_.country = CountryName(place_.ISOcountryCode);
  } else if (Upper(location_) != "NONE") {
    GameLog::Error("location \"" + location_ + "\" is no two-letter country code; location requests will fail");
  }
}

std::string DesktopNative::CountryName(const std::string& isoCode) {
  static const std::map<std::string, std::string> names = {
      {"AU", "Australia"}, {"BR", "Brazil"},   {"CA", "Canada"},        {"CN", "China"},
      {"DE", "Germany"},   {"ES", "Spain"},    {"FR", "France"},        {"GB", "United Kingdom"},
      {"IN", "India"},     {"IT", "Italy"},    {"JP", "Japan"},         {"MX", "Mexico"},
      {"NL", "Netherlands"}, {"PH", "Philippines"}, {"US", "United States"},
  };
  // The keys are upper case, so "de" finds "Germany"; an unlisted "se" comes back as "SE".
  auto it = names.find(Upper(isoCode));
  return it == names.end() ? Upper(isoCode) : it->second;
}

// Sends the status first and the result second with the same delay; the queue breaks ties by
// sending order, so receivers learn the status before the place or the failure.
void DesktopNative::AnswerLocation() {
  auto& q = NativeMessageQueue::Current();
  if (hasPlace_) {
    q.Send(kTarget, "CLAuthorizationStatus", "4", kAnswerDelay);
    q.Send(kTarget, "ReverseGeocodeLocationSuccess", place_.ToJson().dump(), kAnswerDelay);
  } else {
    q.Send(kTarget, "CLAuthorizationStatus", "2", kAnswerDelay);
    q.Send(kTarget, "LocationManagerDidFailWithError",
           "kCLErrorDomain error 1: location services are off on this device", kAnswerDelay);
  }
}

void DesktopNative::SetupLocation(const std::string& locationParamsJson) {
  GameLog::Log(">>>>>desktop location set-up: " + locationParamsJson);
  AnswerLocation();
}

void DesktopNative::GetLocation() { AnswerLocation(); }

void DesktopNative::StartUpdateLocation() {
  updating_ = true;
  AnswerLocation();
}

void DesktopNative::StopUpdateLocation() { updating_ = false; }

std::string DesktopNative::GetUpdateLocation() { return hasPlace_ ? place_.ToJson().dump() : std::string(); }

// Takes the first variable that is set and not empty, in the usual POSIX order of precedence.
// "de_DE.UTF-8" is cut at the dot to "de_DE" and returned as "de-DE".
std::string DesktopNative::GetLanguage() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* v : vars) {
    const char* val = std::getenv(v);
    if (!val || !*val) continue;
    std::string s(val);
    s = s.substr(0, s.find_first_of(".@"));
    // Stops the search instead of moving on, so LC_ALL=C gives "en" even when LANG names another
    // language. "C.UTF-8" ends here too, as its suffix is already cut.
    if (s == "C" || s == "POSIX") break;
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
  }
  return "en";
}

std::string DesktopNative::GetUDID() {
  // No hardware identifier is handed out on the desktop; callers use the device id of the app.
  return std::string();
}

std::string DesktopNative::GetTimeZone() {
  // TZ may start with a colon, which is dropped: ":Europe/Berlin" gives "Europe/Berlin".
  if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? std::string(tz + 1) : std::string(tz);
  std::error_code ec;
  // The error_code overload keeps a missing file or a plain file from throwing; both fall through
  // to "UTC".
  auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    std::string t = target.string();
    // 9 is the length of "zoneinfo/", so "/usr/share/zoneinfo/Europe/Berlin" yields
    // "Europe/Berlin".
    if (auto pos = t.find("zoneinfo/"); pos != std::string::npos) return t.substr(pos + 9);
  }
  return "UTC";
}

std::string DesktopNative::GetDeviceInfo() {
  Json j = Json::object();
  struct utsname u {};
  if (uname(&u) == 0) {
    j["name"] = std::string(u.sysname) + " " + u.machine;
    j["os"] = std::string(u.sysname) + " " + u.release;
  } else {
    j["name"] = "Desktop";
    j["os"] = "unknown";
  }
  return j.dump();
}

bool DesktopNative::IsSystemAvailable(const std::string&) {
  // There is no iOS version to compare against.
  return false;
}

void DesktopNative::ContactUS(const std::string& contactParamsJson) {
  // With exceptions turned off, bad text yields a discarded value, which is no object and so is
  // caught by the next check.
  Json j = Json::parse(contactParamsJson, nullptr, false);
  if (!j.is_object()) {
    GameLog::Error(">>>>>desktop mail: the record is no JSON object");
    return;
  }
  GameLog::Log(">>>>>desktop mail (no mail composer here): " + ContactUSParams::FromJson(j).ToJson().dump());
}

void DesktopNative::PaypalPay(const std::string& cardParamsJson) {
  Json j = Json::parse(cardParamsJson, nullptr, false);
  if (j.is_object())
    GameLog::Log(">>>>>desktop card payment requested: " + STPCardParams::FromJson(j).ToLogJson().dump());
  else
    GameLog::Error(">>>>>desktop card payment: the record is no JSON object");
  // Sent for an unreadable record as well, so the caller gets an answer either way.
  NativeMessageQueue::Current().Send(kTarget, "OniOSPaypalFailed", "card payments are not available on this device",
                                     kAnswerDelay);
}

}  // namespace bd
