/*
 * Turns the first contact with a collider tagged Knife into a recorded star for the current stage,
 * with a sound and an optional effect. The flag is set before the rest runs, so further contacts
 * do nothing.
 */
#include "game/Star.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"
#include "ui/SoundManager.h"

namespace bd {

using namespace engine;

void Star::Start() {
  rb = gameObject()->GetComponentInChildren<Rigidbody2D>(true);
  // A kinematic body is not moved by gravity or collisions.
  if (rb) rb->SetBodyType(RigidbodyType2D::Kinematic);
}

void Star::OnTriggerEnter2D(Collider2D* other) {
  if (!other || isHited || other->gameObject()->tag() != "Knife") return;
  isHited = true;
  PlayerInfo::SetHitStarTagByIndex(GameData::Stage());
  SoundManager::PlaySfx(starHitClip, 1);
  if (effectTemplate) effectTemplate.Instantiate(transform()->position(), 0, nullptr);
}

}  // namespace bd
