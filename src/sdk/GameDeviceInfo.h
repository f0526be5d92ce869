#pragma once
#include <string>

namespace bd {

// Device information other parts send along: model, operating system and the advertising
// identifier, which arrives some time after InitIDFA.
class GameDeviceInfo {
 public:
  static std::string DeviceName;
  static std::string SystemVision;
  static inline std::string idfa = "id_fa";
  static inline bool idfaEnabled = false;

  // Asks the platform for the advertising identifier. The answer stores it, sets idfaEnabled
  // (whatever the tracking flag says) and asks the game-server client to report it together
  // with the attribution id.
  static void InitIDFA();
  static std::string IDFA() { return idfa; }
  // Back to the values before any answer (tests).
  static void ResetIdentifier();

 private:
  static std::string ReadDeviceName();
  static std::string ReadSystemVision();
};

}  // namespace bd
