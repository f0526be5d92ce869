#pragma once
#include <functional>
#include <memory>
#include <string>

#include "bridge/CLPlacemark.h"
#include "bridge/LocationParams.h"
#include "bridge/iOSBaseManager.h"

namespace bd {

// Device location with reverse geocoding. A caller runs Setup, then sets the success and failure
// callbacks; native code answers with ReverseGeocodeLocationSuccess (the place is known from then
// on) or one of the two error messages. One handler per callback: setting one replaces the last.
class iOSLocationManager : public iOSBaseManager<iOSLocationManager> {
 public:
  std::shared_ptr<CLPlacemark> locationCLPlacemark;  // the last place received; null until one arrives
  std::function<void()> m_successCallback;
  std::function<void()> m_failedCallback;

  // Asks native code for location at three-kilometre accuracy with a 3000 m distance filter.
  void Setup() override;

  static void IOSSetupLocation(const LocationParams& params);
  static void IOSGetLocation();
  static void IOSStartUpdateLocation();
  static void IOSStopUpdateLocation();
  static std::string IOSGetUpdateLocation();

  void RegistSuc(std::function<void()> callback) { m_successCallback = std::move(callback); }
  void RegistFailed(std::function<void()> callback) { m_failedCallback = std::move(callback); }

  // Messages from native code.
  void ReverseGeocodeLocationSuccess(const std::string& placemarkJson);
  void ReverseGeocodeLocationError(const std::string& error);
  void LocationManagerDidFailWithError(const std::string& error);
  void CLAuthorizationStatus(const std::string& status);
  void LocationManagerTimeOut(const std::string& text);

  bool OnNativeMessage(const std::string& method, const std::string& text) override;

  // "4" (always) and "5" (when in use) permit location.
  static bool IsPermitted(const std::string& status) { return status == "4" || status == "5"; }

 private:
  void CallFailed();
};

}  // namespace bd
