/*
 * Passes location requests to the native platform and turns its answers into one stored place and
 * two callbacks. Requests leave through the static functions; answers come in by name through
 * OnNativeMessage, which picks the member function to run. A readable place is kept in
 * locationCLPlacemark before the success callback runs, while unreadable places and both kinds of
 * error end in CallFailed.
 */
#include "bridge/iOSLocationManager.h"

#include <map>

#include "bridge/CLLocationAccuracy.h"
#include "bridge/INativePlatform.h"
#include "util/GameLog.h"

namespace bd {

void iOSLocationManager::Setup() {
  LocationParams p;
  p.accuracy = static_cast<int>(CLLocationAccuracy::ThreeKilometers);
  p.distance = 3000;
  IOSSetupLocation(p);
}

// The platform takes its settings as one string, so the record is dumped to JSON text.
void iOSLocationManager::IOSSetupLocation(const LocationParams& params) {
  INativePlatform::Current().SetupLocation(params.ToJson().dump());
}

void iOSLocationManager::IOSGetLocation() { INativePlatform::Current().GetLocation(); }
void iOSLocationManager::IOSStartUpdateLocation() { INativePlatform::Current().StartUpdateLocation(); }
void iOSLocationManager::IOSStopUpdateLocation() { INativePlatform::Current().StopUpdateLocation(); }
std::string iOSLocationManager::IOSGetUpdateLocation() { return INativePlatform::Current().GetUpdateLocation(); }

void iOSLocationManager::CallFailed() {
  // Copied first: a handler may set new callbacks while it runs.
  auto cb = m_failedCallback;
  // Calling an empty std::function throws, so a failure that arrives before RegistFailed is passed
  // over. The callback stays set afterwards, and a second failure calls it again.
  if (cb) cb();
}

void iOSLocationManager::ReverseGeocodeLocationSuccess(const std::string& placemarkJson) {
  // With exceptions turned off, malformed text gives a discarded value that is no object. The
  // single test below therefore catches broken text as well as valid JSON such as an array or
  // null.
  auto j = nlohmann::ordered_json::parse(placemarkJson, nullptr, false);
  if (!j.is_object()) {
    // A place we cannot read is no place: the lookup failed.
    GameLog::Error(">>>>>ReverseGeocodeLocationSuccess: the place is no JSON object: " + placemarkJson);
    CallFailed();
    return;
  }
  // Stored ahead of the callback, because a handler may read the place at once.
  locationCLPlacemark = std::make_shared<CLPlacemark>(CLPlacemark::FromJson(j));
  GameLog::Log(">>>>>ReverseGeocodeLocationSuccess: " + locationCLPlacemark->ToJson().dump());
  auto cb = m_successCallback;
  if (cb) cb();
}

void iOSLocationManager::ReverseGeocodeLocationError(const std::string& error) {
  GameLog::Log(">>>>>ReverseGeocodeLocationError: " + error);
  CallFailed();
}

void iOSLocationManager::LocationManagerDidFailWithError(const std::string& error) {
  GameLog::Log(">>>>>LocationManagerDidFailWithError: " + error);
  CallFailed();
}

void iOSLocationManager::CLAuthorizationStatus(const std::string& status) {
  if (IsPermitted(status))
    GameLog::Log(">>>>>CLAuthorizationStatus: " + status + ", location permitted");
  else
    GameLog::Log(">>>>>CLAuthorizationStatus: " + status + ", location not permitted");
}

void iOSLocationManager::LocationManagerTimeOut(const std::string&) {}

bool iOSLocationManager::OnNativeMessage(const std::string& method, const std::string& text) {
  using Handler = void (iOSLocationManager::*)(const std::string&);
  // Built once, on the first message. A new native message needs an entry here, or it is answered
  // with false.
  static const std::map<std::string, Handler> handlers = {
      {"ReverseGeocodeLocationSuccess", &iOSLocationManager::ReverseGeocodeLocationSuccess},
      {"ReverseGeocodeLocationError", &iOSLocationManager::ReverseGeocodeLocationError},
      {"LocationManagerDidFailWithError", &iOSLocationManager::LocationManagerDidFailWithError},
      {"CLAuthorizationStatus", &iOSLocationManager::CLAuthorizationStatus},
      {"LocationManagerTimeOut", &iOSLocationManager::LocationManagerTimeOut},
  };
  auto it = handlers.find(method);
  if (it == handlers.end()) return false;
  (this->*(it->second))(text);
  return true;
}

}  // namespace bd
