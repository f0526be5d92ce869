/*
 * Destroys the object once its skeleton animation reports completion; without that component,
 * nothing is subscribed.
 */
#include "game/DragonEffectBase.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace bd {

using namespace engine;

void DragonEffectBase::Start() {
  auto* anim = gameObject()->GetComponent<SkeletonAnimation>();
  if (!anim) return;
  dragonObj = anim->handle<SkeletonAnimation>();
  // The callback holds a handle, not a pointer, so an object already gone is skipped.
  Handle<GameObject> self = gameObject()->handle();
  listener_ = anim->AddEventListener(SkeletonAnimation::kComplete, [self](const std::string&, const std::string&) {
    if (GameObject* o = self.get()) Destroy(o);
  });
}

}  // namespace bd
