#pragma once
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Text;
}

// Shows the gold the daily login bonus brought.
class LoginBonusUI : public LayerBase {
 public:
  // Designer-set; the label "Text_Desc" when left empty.
  engine::Text* txt_content = nullptr;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  // "+" and the amount won, then open.
  void OpenUI(int offset);
};

}  // namespace bd
