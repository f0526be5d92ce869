#pragma once
#include "engine/core/Component.h"

namespace bd {

// Moves its object steadily along its own axes.
class Ef_AutoMove : public engine::Component {
 public:
  struct Direction {
    float x = 1, y = 0, z = 0;
  };
  float speed = 1;
  Direction dir{};

  void Update() override;
};

}  // namespace bd
