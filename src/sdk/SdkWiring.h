#pragma once

namespace bd {

// Connects the game-server client's hooks and the shared toolbox to the tracking events, the
// device information, the attribution id and the analytics back end. Safe to call more than
// once; SDK start-up calls it, and the app may call it earlier so that events and reports made
// before the home scene find their receivers.
class SdkWiring {
 public:
  static void Install();
};

}  // namespace bd
