#pragma once
#include <memory>
#include <string>

namespace bd {

// The native side of the bridge: one function per outgoing call. Records cross as JSON texts;
// results come back later as named messages to the "iOSUtil" scene object (NativeMessageQueue).
// The card record passed to PaypalPay holds the card number, CVC and client secret: an
// implementation must never write it to a log.
class INativePlatform {
 public:
  virtual ~INativePlatform() = default;

  virtual void SetupLocation(const std::string& locationParamsJson) = 0;
  virtual void GetLocation() = 0;
  virtual void StartUpdateLocation() = 0;
  virtual void StopUpdateLocation() = 0;
  virtual std::string GetUpdateLocation() = 0;

  virtual std::string GetLanguage() = 0;
  virtual std::string GetUDID() = 0;
  virtual std::string GetTimeZone() = 0;
  virtual std::string GetDeviceInfo() = 0;
  virtual bool IsFullScreen() = 0;
  virtual bool IsSystemAvailable(const std::string& version) = 0;

  virtual void ContactUS(const std::string& contactParamsJson) = 0;
  virtual void PaypalPay(const std::string& cardParamsJson) = 0;

  // The native side in use: the one installed, else a desktop one answering for "US".
  static INativePlatform& Current();
  // Installs a native side (the app with its --location, a test with a recorder); null restores
  // the default.
  static void Install(std::shared_ptr<INativePlatform> platform);
};

}  // namespace bd
