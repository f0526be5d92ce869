#pragma once
#include <string>

#include "game/ObjectTemplate.h"

namespace bd {

// A boss: the name shown on the stage label and its wheel template.
struct Bosses {
  std::string Bossname;
  ObjectTemplate BossTemplate;
};

}  // namespace bd
