/*
 * Builds the widgets the wallet screens are assembled from and returns a pointer, so the caller
 * can limit, restyle or wire them. Buttons, fields and switches come from UIFactory and are then
 * moved by their anchored position; labels, titles and panels come from PanelKit, which takes the
 * position directly. Only Header attaches a click action itself. The object names passed in
 * matter, because screens look widgets up by name.
 */
#include "wallet/ScreenKit.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIFactory.h"

namespace bd {

using namespace engine;
using Style = PanelKit::Style;

Button* ScreenKit::Header(Transform* parent, const std::string& title, std::function<void()> back) {
  Button* b = IconButton(parent, "btn_back", PictureKit::Icon::BackArrow, {-440, kHeaderY});
  PanelKit::OnClick(b, std::move(back));
  PanelKit::Title(parent, "txt_header", title, {0, kHeaderY}, {700, 100}, Style::kTitle);
  return b;
}

Button* ScreenKit::SecondaryButton(Transform* parent, const std::string& name, const std::string& label, Vec2 position,
                                   Vec2 size) {
  // Each axis is raised on its own, so a small request such as 96 by 96 may come out larger than
  // asked; leave room for that around the button.
  size.x = std::max(size.x, Style::kMinTouchTarget);
  size.y = std::max(size.y, Style::kMinTouchTarget);
  Button* b = UIFactory::CreateButton(parent, name, label, size, kSecondary);
  b->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(position);
  // The factory's label child is renamed here, so later code has to look for "txt_btn_text" and
  // not "Text".
  if (Transform* text = b->transform()->Find("Text")) text->gameObject()->SetName("txt_btn_text");
  return b;
}

Button* ScreenKit::IconButton(Transform* parent, const std::string& name, PictureKit::Icon icon, Vec2 position,
                              float size) {
  size = std::max(size, Style::kMinTouchTarget);
  Button* b = UIFactory::CreateButton(parent, name, "", {size, size}, kSecondary);
  b->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(position);
  Image* img = UIFactory::CreateImage(b->transform(), "icon", PictureKit::IconSprite(icon), {size * 0.55f, size * 0.55f});
  // The picture lies over the button and must not take the touches meant for it.
  img->SetRaycastTarget(false);
  return b;
}

InputField* ScreenKit::Field(Transform* parent, const std::string& name, const std::string& caption,
                             const std::string& placeholder, Vec2 position, Vec2 size, InputField::ContentType type) {
  // The caption is centred 34 units above the field's top edge. A field 110 high at y 360 ends at
  // 415, its caption is centred at 449 and, being 48 high, starts at 425, which leaves a gap of
  // 10.
  PanelKit::Label(parent, name + "_caption", caption, {position.x, position.y + size.y * 0.5f + 34}, {size.x, 48},
                  28, false, Style::kTextSecondary, TextAnchor::MiddleLeft);
  InputField* f = UIFactory::CreateInputField(parent, name, placeholder, size, type);
  f->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(position);
  return f;
}

Text* ScreenKit::Row(Transform* parent, const std::string& label, const std::string& valueName, Vec2 position,
                     float width, Color valueColor, int valueSize) {
  // Label and value each take half the width and meet at the position. For width 840 at x 0 they
  // are centred at -210 and 210, each 420 wide.
  PanelKit::Label(parent, valueName + "_label", label, {position.x - width * 0.25f, position.y}, {width * 0.5f, 80},
                  Style::kBody, false, Style::kTextSecondary, TextAnchor::MiddleLeft);
  return PanelKit::Label(parent, valueName, "", {position.x + width * 0.25f, position.y}, {width * 0.5f, 80},
                         valueSize, true, valueColor, TextAnchor::MiddleRight);
}

Toggle* ScreenKit::Switch(Transform* parent, const std::string& name, const std::string& label, Vec2 position,
                          float width) {
  Toggle* t = UIFactory::CreateToggle(parent, name, label, nullptr, {width, 110});
  t->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(position);
  return t;
}

GameObject* ScreenKit::Dialog(Transform* parent, const std::string& name, const std::string& title,
                              const std::string& body, Vec2 size) {
  GameObject* root = PanelKit::NewStretched(parent, name);
  PanelKit::Backdrop(root->transform());
  PanelKit::Panel(root->transform(), "bg", {0, 0}, size);
  PanelKit::Title(root->transform(), "txt_title", title, {0, size.y * 0.5f - 90}, {size.x - 80, 80});
  // The body leaves a strip at the bottom for the caller's buttons: at the default height of 760
  // it is 400 high around y 30, so it ends at -170 while the panel reaches down to -380.
  Text* text = PanelKit::Body(root->transform(), "txt_content", body, {0, 30}, {size.x - 100, size.y - 360});
  text->SetAlignment(TextAnchor::MiddleCenter);
  text->SetLineSpacing(1.2f);
  return root;
}

}  // namespace bd
