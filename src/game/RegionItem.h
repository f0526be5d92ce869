#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/ItemType.h"

namespace bd {

// An occupied arc of a wheel, degrees 0..359; it wraps through 0 when right < left.
struct RegionItem {
  int left = 0;
  int right = 0;
  ItemType type = ItemType::Knife;
  engine::Handle<engine::GameObject> itemObj;
  int ag = 0;  // the centre angle it was recorded with

  bool Wraps() const { return right < left; }
};

}  // namespace bd
