#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/audio/AudioClip.h"

namespace bd::engine {
class BoxCollider2D;
class Rigidbody2D;
}  // namespace bd::engine

namespace bd {

// A knife: waits at the spawn point, flies up when thrown, lands in the wheel or bounces off a
// knife already stuck in it (which costs a life).
class Knife : public engine::Component {
 public:
  // Designer values.
  float speed = 1;  // upward impulse of a throw
  engine::AudioClipPtr knifeHitsfx;
  engine::AudioClipPtr ThrowKnifeSfx;

  // State.
  bool isFire = false;    // thrown (pre-placed knives are created thrown)
  bool isHitted = false;  // landed, or already counted as a bounce
  bool isBoomed = false;  // hit a bomb
  engine::Rigidbody2D* rb = nullptr;

  void Awake() override;
  void Start() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  void ThrowKnife();
  // Fades the knife out over 2 s, then destroys it.
  void DestroyMe();

  // The knife's two box colliders (blade and handle); they are off until it is thrown or placed.
  std::vector<engine::BoxCollider2D*> BoxColliders() const;
  void SetBoxCollidersEnabled(bool on);
  // Shows or hides every picture of the knife.
  void SetPictureVisible(bool on);
  // Transparency of every picture of the knife (1 opaque).
  float Alpha() const;
  void SetAlpha(float a);
  // Draw order of the knife's pictures.
  void SetSortingOrder(int order);

 private:
  void FindBody();
  bool fading_ = false;
};

}  // namespace bd
