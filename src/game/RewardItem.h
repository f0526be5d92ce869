#pragma once

namespace bd {

// A generated reward. Note the numbering of `type`: 1 = money, 2 = gold (not ItemType's).
struct RewardItem {
  float value = 0;
  int type = 2;
  int spAngle = 10;
};

}  // namespace bd
