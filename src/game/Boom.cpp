/*
 * Reacts to the first collider tagged Knife that enters the bomb: a life is taken, bomb and knife
 * are hidden, and the current wheel clears the arc around the bomb. The bomb object outlives the
 * hit by its 2 s fade, which leaves time for the 0.3 s delayed game over that is scheduled on it.
 */
#include "game/Boom.h"

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/Knife.h"
#include "sdk/TrackerManager.h"
#include "ui/SoundManager.h"

namespace bd {

using namespace engine;

void Boom::Start() {
  rb = gameObject()->GetComponentInChildren<Rigidbody2D>(true);
  // Kinematic, so gravity does not pull it off the wheel; Circle makes it dynamic when the wheel
  // breaks up.
  if (rb) rb->SetBodyType(RigidbodyType2D::Kinematic);
}

void Boom::OnTriggerEnter2D(Collider2D* other) {
  // One bomb costs at most one life, however many colliders enter it.
  if (!other || isHited) return;
  GameObject* obj = other->gameObject();
  if (obj->tag() != "Knife") return;
  Knife* knife = obj->GetComponent<Knife>();
  // 1.
  isHited = true;
  // Circle::OnKnifeHit reads this and does not report the knife to the manager as a hit.
  if (knife) knife->isBoomed = true;
  // 2.
  GameData::SetCurrentLife(GameData::CurrentLife() - 1);
  // 3.
  SoundManager::PlaySfx(boomHitAudio, 0.3f);
  // 4.
  if (auto* box = gameObject()->GetComponent<BoxCollider2D>()) box->SetEnabled(false);
  for (auto* s : gameObject()->GetComponents<SpriteRenderer>()) s->SetEnabled(false);
  if (boomEffect) boomEffect.Instantiate(transform()->position(), 0, nullptr);
  // 5. The knife is lost for this wheel: it stays on the spawn point until it is destroyed.
  if (knife) {
    knife->SetPictureVisible(false);
    knife->SetBoxCollidersEnabled(false);
    Destroy(obj, 2.0f);
  }
  // 6.
  DestroyMe();
  // 7.
  TrackerManager::LoseLifed();
  // 8.
  if (auto* manager = GamePlayManager::instance.get())
    if (manager->currentCircle) manager->currentCircle->TriggerBoom(spAngle, 60);
  // 9.
  if (GameData::CurrentLife() <= 0) {
    // Set at once, not after the delay, so a last knife landing in between does not start the
    // wheel's break-up.
    GameData::isGameOver = true;
    Handle<Boom> self = handle<Boom>();
    Invoke("gameOver", [self] {
      if (auto* b = self.get()) b->gameOver();
    }, 0.3f);
  }
}

void Boom::DestroyMe() {
  if (fading_) return;
  fading_ = true;
  // Shared, because the getter and setter run long after this call has returned.
  auto alpha = std::make_shared<float>(1.0f);
  Tweens::Fade(
      this, [alpha] { return *alpha; },
      [this, alpha](float a) {
        *alpha = a;
        for (auto* s : gameObject()->GetComponents<SpriteRenderer>()) s->SetColor(s->color().WithAlpha(a));
      },
      0.0f, 2.0f)
      ->OnComplete([this] { Destroy(gameObject()); });
}

void Boom::gameOver() {
  if (auto* manager = GamePlayManager::instance.get()) manager->GameOver();
}

}  // namespace bd
