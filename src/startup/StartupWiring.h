#pragma once

namespace bd {

// Connects the game-server client's hooks that end in the start-up rule and the shared panels:
// the version-check data goes to UpgradeExtension, maintenance and empty replies open the
// connection-lost panel, a successful payment shows its message box, and a login reply runs the
// panel manager's head and nickname channels. Safe to call again.
class StartupWiring {
 public:
  static void Install();
  // What the connection-lost hook does: opens the panel of the current panel manager.
  static void OpenConnectionLost();
};

}  // namespace bd
