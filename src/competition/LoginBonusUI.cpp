/*
 * Writes the bonus into the label and then opens the panel, so an offset of 50 appears as "+50";
 * Awake and Init both look the label up.
 */
#include "competition/LoginBonusUI.h"

#include <string>

#include "competition/WidgetLookup.h"
#include "engine/ui/Text.h"

namespace bd {

void LoginBonusUI::Awake() { WidgetLookup::Component(txt_content, transform(), "Text_Desc"); }

void LoginBonusUI::Init() {
  WidgetLookup::Component(txt_content, transform(), "Text_Desc");
  LayerBase::Init();
}

void LoginBonusUI::OpenUI(int offset) {
  if (txt_content) txt_content->SetText("+" + std::to_string(offset));
  LayerBase::OpenUI();
}

}  // namespace bd
