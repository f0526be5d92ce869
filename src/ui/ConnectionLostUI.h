#pragma once
#include <string>

#include "ui/LayerBase.h"

namespace bd {

// Shown when the game server reports maintenance or a reply comes back empty; its button runs
// the start-up sequence again.
class ConnectionLostUI : public LayerBase {
 public:
  static inline const std::string kStartupScene{"LoadingScene"};

  // The confirm button's action: reloads the start-up scene and closes every panel.
  void OnConfirmBtn();
};

}  // namespace bd
