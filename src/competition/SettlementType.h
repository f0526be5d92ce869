#pragma once

namespace bd {

// How a match stands when the settlement panel shows it.
enum class SettlementType {
  vectory = 0,  // won
  failure = 1,  // lost
  waiting = 2,  // the rival's result is still open
};

}  // namespace bd
