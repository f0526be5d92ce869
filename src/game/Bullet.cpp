/*
 * Holds a projectile as a kinematic body until Shoot detaches it from its parent and hands its
 * flight to an Ef_AutoMove component.
 */
#include "game/Bullet.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/Ef_AutoMove.h"

namespace bd {

using namespace engine;

void Bullet::Start() {
  rb = gameObject()->GetComponentInChildren<Rigidbody2D>(true);
  if (rb) rb->SetBodyType(RigidbodyType2D::Kinematic);
}

void Bullet::Shoot() {
  // One shot only; a second call would add a second mover.
  if (isShoot) return;
  isShoot = true;
  transform()->SetParent(nullptr, true);
  float s = speed;
  gameObject()->AddComponent<Ef_AutoMove>([s](Ef_AutoMove& m) {
    m.dir = {0, 1, 0};
    m.speed = s;
  });
}

void Bullet::DestroyMe() { Destroy(gameObject()); }

}  // namespace bd
