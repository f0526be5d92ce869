#pragma once

namespace bd {

// A level range and the 1-based boss difficulty entry it selects.
struct BossLevelConfig {
  int miniLevel = 1;
  int maxLevel = 1;
  int bossSelect = 1;
};

}  // namespace bd
