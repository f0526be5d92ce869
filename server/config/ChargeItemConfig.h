#pragma once

namespace bd::server {

// One deposit amount offered in the shop (`ChargeItem`).
struct ChargeItemConfig {
  int id = 0;
  int type = 1;
  int amount = 0;  // whole dollars
};

}  // namespace bd::server
