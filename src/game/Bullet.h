#pragma once
#include "engine/core/Component.h"

namespace bd::engine {
class Rigidbody2D;
}

namespace bd {

// A projectile of designer-made animations: once shot it leaves its parent and flies up.
class Bullet : public engine::Component {
 public:
  bool isShoot = false;
  float speed = 30;
  engine::Rigidbody2D* rb = nullptr;

  void Start() override;
  void Shoot();
  void DestroyMe();
};

}  // namespace bd
