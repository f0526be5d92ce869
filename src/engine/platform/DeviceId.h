#pragma once
#include <string>

namespace bd::engine {

// The desktop's unique device identifier: 32 hexadecimal digits drawn from the cryptographic
// source on first use and kept in the current preference store, so each data folder is one
// device (two clients on one machine with their own folders are two players).
class DeviceId {
 public:
  static std::string Get();
  static constexpr const char* kKey = "DeviceUniqueIdentifier";
};

}  // namespace bd::engine
