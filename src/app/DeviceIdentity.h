#pragma once
#include <string>

namespace bd {

// The desktop's stand-in for the phone's unique device identifier: 32 random hexadecimal digits
// made once per data folder and kept in its preference store, so every data folder is its own
// device (and its own guest account on the game server).
class DeviceIdentity {
 public:
  static constexpr const char* kKey = "bd_device_udid";
  // The stored identifier, made and stored on first use. Needs the current preference store.
  static std::string LoadOrCreate();
};

}  // namespace bd
