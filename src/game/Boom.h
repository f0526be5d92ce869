#pragma once
#include "engine/core/Component.h"
#include "game/ObjectTemplate.h"
#include "engine/audio/AudioClip.h"

namespace bd::engine {
class Rigidbody2D;
}

namespace bd {

// A bomb on the wheel: the first knife through it costs a life and blasts the arc around it.
class Boom : public engine::Component {
 public:
  // Designer values.
  engine::AudioClipPtr boomHitAudio;
  ObjectTemplate boomEffect;

  // State.
  engine::Rigidbody2D* rb = nullptr;
  int spAngle = 0;  // its angle on the wheel

  void Start() override;
  void OnTriggerEnter2D(engine::Collider2D* other) override;

  // Fades the bomb out over 2 s, then destroys it.
  void DestroyMe();
  // The delayed end of the game after the bomb took the last life.
  void gameOver();

  bool IsHited() const { return isHited; }

 private:
  bool isHited = false;
  bool fading_ = false;
};

}  // namespace bd
