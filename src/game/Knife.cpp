/*
 * Carries a knife from its wait through the throw to one of two ends. ThrowKnife makes the body
 * dynamic and pushes it up; the collision handler then either hands the knife to the wheel it met
 * or treats meeting another thrown knife as a bounce, which takes a life and fades the knife out.
 * isFire and isHitted keep a knife from being thrown or bounced twice, and the shared game-over
 * flag stops throws and collisions alike.
 */
#include "game/Knife.h"

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "ui/SoundManager.h"

namespace bd {

using namespace engine;

void Knife::Awake() { FindBody(); }

void Knife::Start() {
  FindBody();
  // Hangs at the spawn point, unaffected by physics, until thrown.
  if (rb) rb->SetBodyType(RigidbodyType2D::Kinematic);
}

// Searches only while rb is unset, so Awake, Start and ThrowKnife can each call it.
void Knife::FindBody() {
  if (!rb) rb = gameObject()->GetComponentInChildren<Rigidbody2D>(true);
}

std::vector<BoxCollider2D*> Knife::BoxColliders() const { return gameObject()->GetComponents<BoxCollider2D>(); }

void Knife::SetBoxCollidersEnabled(bool on) {
  for (auto* c : BoxColliders()) c->SetEnabled(on);
}

void Knife::SetPictureVisible(bool on) {
  std::vector<SpriteRenderer*> sprites = gameObject()->GetComponentsInChildren<SpriteRenderer>(true);
  for (auto* s : sprites) s->SetEnabled(on);
}

float Knife::Alpha() const {
  std::vector<SpriteRenderer*> sprites = gameObject()->GetComponentsInChildren<SpriteRenderer>(true);
  return sprites.empty() ? 1.0f : sprites.front()->color().a;
}

void Knife::SetAlpha(float a) {
  std::vector<SpriteRenderer*> sprites = gameObject()->GetComponentsInChildren<SpriteRenderer>(true);
  for (auto* s : sprites) s->SetColor(s->color().WithAlpha(a));
}

void Knife::SetSortingOrder(int order) {
  std::vector<SpriteRenderer*> sprites = gameObject()->GetComponentsInChildren<SpriteRenderer>(true);
  // Keep the blade-over-handle order of the pictures, shifted as a block.
  int base = sprites.empty() ? 0 : sprites.front()->sortingOrder();
  // With pictures at 3 and 5, order 10 gives 10 and 12; `base` is read beforehand because the loop
  // changes the first picture too.
  for (auto* s : sprites) s->SetSortingOrder(order + (s->sortingOrder() - base));
}

void Knife::ThrowKnife() {
  if (isFire || GameData::isGameOver) return;
  isFire = true;
  SoundManager::PlaySfx(ThrowKnifeSfx, 1);
  SetBoxCollidersEnabled(true);
  FindBody();
  if (!rb) return;
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  // An impulse changes velocity by speed divided by mass, so a heavier knife flies slower.
  rb->AddForce(Vec2{0, speed}, ForceMode2D::Impulse);
}

void Knife::DestroyMe() {
  if (fading_) return;
  fading_ = true;
  // The pictures are found once, not on every step of the fade.
  auto sprites = std::make_shared<std::vector<Handle<SpriteRenderer>>>();
  // Handles, so that a picture destroyed during the fade is skipped.
  for (auto* s : gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) sprites->push_back(s->handle<SpriteRenderer>());
  Tweens::Fade(
      this, [this] { return Alpha(); },
      [sprites](float a) {
        for (const auto& h : *sprites)
          if (SpriteRenderer* s = h.get()) s->SetColor(s->color().WithAlpha(a));
      },
      0, 2.0f)
      ->OnComplete([this] { Destroy(gameObject()); });
}

void Knife::OnCollisionEnter2D(const Collision2D& collision) {
  GameObject* other = collision.gameObject;
  if (!other) return;
  auto* manager = GamePlayManager::instance.get();
  if (other->tag() == "Knife") {
    Knife* otherKnife = other->GetComponent<Knife>();
    // The other knife's isHitted is not tested: a knife stuck in the wheel has already landed and
    // must still cause a bounce.
    if (!otherKnife || isHitted || !otherKnife->isFire || !isFire || GameData::isGameOver) return;
    // A bounce: neither knife reacts again.
    otherKnife->isHitted = true;
    isHitted = true;
    // Prevents further contacts while the knife falls away and fades.
    SetBoxCollidersEnabled(false);
    SoundManager::PlaySfx(knifeHitsfx, 1);
    if (SoundManager::instance) SoundManager::instance->playVibrate();
    if (rb) {
      rb->SetFreezeRotation(false);
      // The flight speed is cleared so that it does not weaken the downward push. The spin set
      // next lies between 500 and 1250.
      rb->SetVelocity({0, 0});
      rb->SetAngularVelocity(Random::Range(20.0f, 50.0f) * 25.0f);
      rb->AddForce(Vec2{Random::Range(-5.0f, 5.0f), -10.0f}, ForceMode2D::Impulse);
    }
    DestroyMe();
    GameData::SetCurrentLife(GameData::CurrentLife() - 1);
    // Off the spawn point, so that the next knife can come.
    if (manager && manager->rubbishCenter) transform()->SetParent(manager->rubbishCenter->transform(), true);
    if (GameData::CurrentLife() <= 0) {
      // Set before GameOver() runs, so that throws and collisions are already refused by then.
      GameData::isGameOver = true;
      if (manager) manager->GameOver();
    } else if (manager && manager->currentCircle) {
      manager->currentCircle->OnKnifeDead();
    }
    return;
  }
  if (other->tag() == "Wood") {
    // A knife that has bounced can no longer land.
    if (isHitted || GameData::isGameOver) return;
    if (Circle* wheel = other->GetComponent<Circle>()) wheel->OnKnifeHit(this);
  }
}

}  // namespace bd
