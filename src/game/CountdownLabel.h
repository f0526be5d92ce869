#pragma once
#include "engine/core/Component.h"

namespace bd {

// Shows the game's countdown as mm:ss on the label of its object, red in the last ten seconds.
class CountdownLabel : public engine::Component {
 public:
  void Update() override;

 private:
  int shown_ = -1;
};

}  // namespace bd
