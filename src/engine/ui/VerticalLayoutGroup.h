#pragma once
#include "engine/ui/LayoutGroup.h"

namespace bd::engine {

// Children in a column from the top.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(true) {}
};

}  // namespace bd::engine
