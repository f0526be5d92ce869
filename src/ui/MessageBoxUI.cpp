/*
 * Fills the shared message box and opens it. The label references are looked up at Awake and again
 * at Init, and OpenUI then writes the texts chosen by the message kind before the base class shows
 * the layer.
 */
#include "ui/MessageBoxUI.h"

#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "util/GameLog.h"

namespace bd {

using engine::Text;

const std::array<std::string, 7> MessageBoxUI::title{"", "", "", "", "", "", ""};
// Indexed by the MsgBoxType value, so the order here must match that enum.
const std::array<std::string, 7> MessageBoxUI::content{
    "Email has been used",
    "Game match is abnormal, please try again",
    "Email or Password error",
    "Payment successful",
    "Payment failed, please check the info",
    "The current region does not support entering this competition",
    "Network error, please check your network and retry",
};

namespace {
void Resolve(Text*& slot, engine::Transform* root, const char* path) {
  // A reference that is already set wins over the path lookup, which makes repeated calls
  // harmless.
  if (slot) return;
  if (engine::Transform* t = root->Find(path)) slot = t->gameObject()->GetComponent<Text>();
}
}  // namespace

void MessageBoxUI::ResolveReferences() {
  Resolve(txt_title, transform(), "txt_title");
  Resolve(txt_content, transform(), "txt_content");
  Resolve(txt_btn_text, transform(), "btn_confirm/txt_btn_text");
}

void MessageBoxUI::Awake() { ResolveReferences(); }

void MessageBoxUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

std::string MessageBoxUI::ToUpper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void MessageBoxUI::OpenUI(MsgBoxType type) {
  const int i = static_cast<int>(type);
  if (i < 0 || i >= static_cast<int>(content.size())) {
    GameLog::Error(">>>>> MessageBoxUI: unknown message kind " + std::to_string(i));
    return;
  }
  // A missing label is skipped and the box still opens.
  if (txt_title) txt_title->SetText(title[i]);
  if (txt_content) txt_content->SetText(ToUpper(content[i]));
  LayerBase::OpenUI();
}

}  // namespace bd
