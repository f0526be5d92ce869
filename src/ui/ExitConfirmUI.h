#pragma once
#include "ui/LayerBase.h"

namespace bd {

// The question the back key asks when there is no panel left to close: quit, or stay. The back
// key again (or "STAY") closes it.
class ExitConfirmUI : public LayerBase {
 public:
  void OnQuit();
  void OnStay();
};

}  // namespace bd
