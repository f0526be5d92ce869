#include "game/Ef_AutoMove.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace bd {

using namespace engine;

void Ef_AutoMove::Update() {
  // Along the object's own axes: turn the step by the object's rotation (z is the depth axis of
  // a flat scene and moves nothing).
  Vec2 step = Vec2{dir.x, dir.y} * (speed * Time::deltaTime());
  Transform* t = transform();
  t->SetLocalPosition(t->localPosition() + step.Rotated(t->localRotation()));
}

}  // namespace bd
