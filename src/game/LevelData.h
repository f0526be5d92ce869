#pragma once

namespace bd {

// Stage count and lives of one level; the last stage is the boss.
struct LevelData {
  int totalStage = 5;
  int totalLife = 3;
};

}  // namespace bd
