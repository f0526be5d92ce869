#pragma once
#include <array>
#include <string>

#include "ui/LayerBase.h"
#include "ui/MsgBoxType.h"

namespace bd {

namespace engine {
class Text;
}

// The shared message box: a fixed title and content per kind, and a confirm button that
// closes it.
class MessageBoxUI : public LayerBase {
 public:
  static const std::array<std::string, 7> title;
  static const std::array<std::string, 7> content;

  // Designer-set; found by child path when left empty.
  engine::Text* txt_title = nullptr;
  engine::Text* txt_content = nullptr;
  engine::Text* txt_btn_text = nullptr;

  void Awake() override;
  // Also fills references that were still missing at creation (children added after the panel).
  void Init() override;

  using LayerBase::OpenUI;
  // Shows the kind's title and its content in capitals, then opens. A value outside the seven
  // kinds is logged and opens nothing.
  void OpenUI(MsgBoxType type);

  static std::string ToUpper(std::string text);

 private:
  void ResolveReferences();
};

}  // namespace bd
