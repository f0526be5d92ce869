#pragma once
#include <string>

#include "bridge/CLPlacemark.h"
#include "bridge/INativePlatform.h"

namespace bd {

// The native side on a desktop, where no iOS code exists. A location request is answered after
// `kAnswerDelay` seconds of game time with the place of the configured country (the app's
// --location COUNTRY, a two-letter code) or, for "none" or anything that is no country code,
// with a failure message. Card payments cannot be made here and always answer with a failure;
// mails are only logged. Card numbers, CVCs and client secrets are never logged.
class DesktopNative : public INativePlatform {
 public:
  static constexpr float kAnswerDelay = 0.3f;
  static constexpr const char* kTarget = "iOSUtil";

  explicit DesktopNative(std::string location = "US");

  const std::string& location() const { return location_; }
  // The place reported for the configured country; false for "none" or a bad code.
  bool HasPlace() const { return hasPlace_; }
  const CLPlacemark& Place() const { return place_; }

  void SetupLocation(const std::string& locationParamsJson) override;
  void GetLocation() override;
  void StartUpdateLocation() override;
  void StopUpdateLocation() override;
  std::string GetUpdateLocation() override;

  std::string GetLanguage() override;
  std::string GetUDID() override;
  std::string GetTimeZone() override;
  std::string GetDeviceInfo() override;
  bool IsFullScreen() override { return false; }
  bool IsSystemAvailable(const std::string& version) override;

  void ContactUS(const std::string& contactParamsJson) override;
  void PaypalPay(const std::string& cardParamsJson) override;

  // English name of a two-letter country code, or the code itself when not in our short list.
  static std::string CountryName(const std::string& isoCode);

 private:
  void AnswerLocation();

  std::string location_;
  bool hasPlace_ = false;
  CLPlacemark place_;
  bool updating_ = false;
};

}  // namespace bd
