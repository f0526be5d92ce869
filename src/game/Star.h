#pragma once
#include "engine/core/Component.h"
#include "game/ObjectTemplate.h"
#include "engine/audio/AudioClip.h"

namespace bd::engine {
class Rigidbody2D;
}

namespace bd {

// A bonus star on the wheel: the first knife through it marks the stage's star as hit; the knife
// flies on.
class Star : public engine::Component {
 public:
  // Designer values.
  engine::AudioClipPtr starHitClip;
  ObjectTemplate effectTemplate;

  // State.
  engine::Rigidbody2D* rb = nullptr;
  int spAngle = 0;

  void Start() override;
  void OnTriggerEnter2D(engine::Collider2D* other) override;

  bool IsHited() const { return isHited; }

 private:
  bool isHited = false;
};

}  // namespace bd
