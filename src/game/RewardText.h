#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd::engine {
class Text;
}

namespace bd {

// A "+amount" label of designer-made reward animations.
class RewardText : public engine::Component {
 public:
  engine::Handle<engine::Text> label;

  void SetTextValue(const std::string& vl);
  void DestoryMe();
};

}  // namespace bd
