#pragma once
#include <cstdint>

namespace bd::engine {

// Device services of a phone. A desktop has no vibration motor: a vibration is logged as
// "vibrate", sent as the app event "vibrate" and counted.
class Handheld {
 public:
  static void Vibrate();
  static int64_t vibrateCount();
  static void ResetVibrateCount();
};

}  // namespace bd::engine
