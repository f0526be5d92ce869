#pragma once
#include <optional>
#include <string>

namespace bd::engine {

// The desktop's D-Bus session bus, as libdbus finds it: DBUS_SESSION_BUS_ADDRESS, else the user
// bus socket `$XDG_RUNTIME_DIR/bus`. Without either, libdbus "autolaunches" a private bus by
// running dbus-launch, a fork and a daemon that nothing else on the desktop talks to, so the
// screensaver and input-method calls SDL makes on it reach nobody.
class SessionBus {
 public:
  static constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
  // An address libdbus refuses at once ("unknown address type"), without launching anything.
  static constexpr const char* kNoBusAddress = "disabled:";

  static bool Exists();

  // While alive and only when no session bus exists (and the variable is not set at all), the address variable holds kNoBusAddress,
  // so a library connecting meanwhile fails at once instead of autolaunching; the variable is
  // unset again afterwards, so programs we start (the browser) look for a bus themselves. On a
  // desktop with a bus it changes nothing. Construct and destroy while no other thread runs.
  class NoAutolaunch {
   public:
    NoAutolaunch();
    ~NoAutolaunch();
    NoAutolaunch(const NoAutolaunch&) = delete;
    NoAutolaunch& operator=(const NoAutolaunch&) = delete;
    bool active() const { return active_; }

   private:
    bool active_ = false;
  };
};

}  // namespace bd::engine
