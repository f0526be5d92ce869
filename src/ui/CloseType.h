#pragma once

namespace bd {

// How a panel moves when it is opened and closed.
enum class CloseType {
  normal = 0,       // jumps
  moveToRight = 1,  // 0.6 s slide along the horizontal axis
  alpha = 2,        // no motion at all: such a panel stays hidden
};

}  // namespace bd
