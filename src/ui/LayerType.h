#pragma once

namespace bd {

// Stacking rule of a panel.
enum class LayerType {
  mutipleTop = 0,  // opening brings it to the front; closing puts it back at its authored place
  singleton = 1,   // at most one such panel open: when one finishes opening the others close
  mutiple = 2,     // no stacking rule
};

}  // namespace bd
