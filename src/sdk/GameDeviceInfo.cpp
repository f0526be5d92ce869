/*
 * Reads the device and system names once at start-up and obtains the advertising identifier
 * asynchronously, then has the game-server client report it.
 */
#include "sdk/GameDeviceInfo.h"

#include <sys/utsname.h>

#include "net/APIManager.h"
#include "sdk/SdkServices.h"
#include "util/GameLog.h"

namespace bd {

std::string GameDeviceInfo::ReadDeviceName() {
  struct utsname u {};
  if (uname(&u) != 0) return "Desktop";
  return std::string(u.sysname) + " " + u.machine;
}

std::string GameDeviceInfo::ReadSystemVision() {
  struct utsname u {};
  if (uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release;
}

// These run during static initialisation, so the readers should not depend on static objects of
// other source files.
std::string GameDeviceInfo::DeviceName = GameDeviceInfo::ReadDeviceName();
std::string GameDeviceInfo::SystemVision = GameDeviceInfo::ReadSystemVision();

void GameDeviceInfo::InitIDFA() {
  bool asked = SdkServices::AdvertisingId().RequestAdvertisingIdentifierAsync(
      [](const std::string& advertisingId, bool, const std::string&) {
        GameLog::Log(">>>>>获取IDFA返回: " + advertisingId);
        // Both fields are set before PostFlyerID, so the new values are in place when the report
        // is made. Without a client, the identifier is stored but not reported here.
        idfa = advertisingId;
        idfaEnabled = true;
        if (APIManager::Instance) APIManager::Instance->PostFlyerID();
      });
  if (!asked) GameLog::Alert(">>>>>the platform gives no advertising identifier");
}

void GameDeviceInfo::ResetIdentifier() {
  idfa = "id_fa";
  idfaEnabled = false;
}

}  // namespace bd
