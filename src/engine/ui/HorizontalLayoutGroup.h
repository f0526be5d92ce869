#pragma once
#include "engine/ui/LayoutGroup.h"

namespace bd::engine {

// Children in a row from the left.
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(false) {}
};

}  // namespace bd::engine
