/*
 * Builds the common pieces of a panel from code, giving them the shared style. The helpers create
 * objects through UIFactory, directly or by way of one another, then place them under the given
 * parent and return the new object or component for further setup. Title and Body are presets of
 * Label. OnClick is separate from button creation, so a button gets its click sound only when its
 * action is attached that way.
 */
#include "ui/PanelKit.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "ui/SoundManager.h"

namespace bd {

using namespace engine;

GameObject* PanelKit::NewUIObject(Transform* parent, const std::string& name) {
  return UIFactory::CreateRect(parent, name)->gameObject();
}

GameObject* PanelKit::NewStretched(Transform* parent, const std::string& name, Insets margins) {
  RectTransform* rt = UIFactory::CreateRect(parent, name);
  rt->SetStretch(margins);
  return rt->gameObject();
}

GameObject* PanelKit::NewCentered(Transform* parent, const std::string& name, Vec2 position, Vec2 size) {
  // UIFactory takes size before position, the reverse of this function. Both are Vec2, so the
  // compiler does not notice a swap.
  return UIFactory::CreateRect(parent, name, size, position)->gameObject();
}

Image* PanelKit::Background(Transform* parent, const std::string& name) {
  // Stretched to the parent rather than given a size, so the gradient follows the parent's
  // dimensions.
  GameObject* obj = NewStretched(parent, name);
  return obj->AddComponent<Image>(
      [](Image& img) { img.SetSprite(PictureKit::VerticalGradient(Style::kBackgroundTop, Style::kBackgroundBottom)); });
}

Image* PanelKit::Backdrop(Transform* parent, const std::string& name) {
  GameObject* obj = NewStretched(parent, name);
  return obj->AddComponent<Image>([](Image& img) { img.SetColor(kBackdrop); });
}

Image* PanelKit::Panel(Transform* parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
  Image* img = UIFactory::CreatePanel(parent, name, size, color);
  img->rectTransform()->SetAnchoredPosition(position);
  return img;
}

Image* PanelKit::RoundedRect(Transform* parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
  // A radius over half the shorter side would make the corners overlap: a 200 x 20 rectangle gets
  // at most 10.
  float radius = std::min(Style::kPanelRadius, std::min(size.x, size.y) * 0.5f);
  Image* img = UIFactory::CreateImage(parent, name, PictureKit::RoundedRect(radius), size, color);
  // Sliced drawing stretches only the middle of the sprite, so the corners stay round at any size.
  img->SetType(Image::Type::Sliced);
  // Decoration only: it must not catch clicks meant for controls it overlaps.
  img->SetRaycastTarget(false);
  img->rectTransform()->SetAnchoredPosition(position);
  return img;
}

Text* PanelKit::Label(Transform* parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
                      int fontSize, bool bold, Color color, TextAnchor alignment) {
  Text* t = UIFactory::CreateText(parent, name, text, fontSize, color, alignment, bold, size);
  t->rectTransform()->SetAnchoredPosition(position);
  // Without this a label lying over a button would take the button's clicks.
  t->SetRaycastTarget(false);
  return t;
}

Text* PanelKit::Title(Transform* parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
                      int fontSize) {
  return Label(parent, name, text, position, size, fontSize, true, Style::kText);
}

Text* PanelKit::Body(Transform* parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size) {
  return Label(parent, name, text, position, size, Style::kBody, false, Style::kTextSecondary);
}

Button* PanelKit::PrimaryButton(Transform* parent, const std::string& name, const std::string& label, Vec2 position,
                                Vec2 size) {
  // Each side is raised to the minimum on its own and never reduced, so the button can come out
  // larger than asked; leave room for that in the layout.
  size.x = std::max(size.x, Style::kMinTouchTarget);
  size.y = std::max(size.y, Style::kMinTouchTarget);
  // MessageBoxUI searches for its label at "btn_confirm/txt_btn_text", so its button must also be
  // created with the name "btn_confirm".
  Button* button = UIFactory::CreateButton(parent, name, label, size, Style::kPrimary);
  button->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(position);
  // The panels look their label up by this name.
  if (Transform* text = button->transform()->Find("Text")) text->gameObject()->SetName("txt_btn_text");
  return button;
}

void PanelKit::PlayClick() {
  // Without a sound manager the click is simply silent.
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
}

void PanelKit::OnClick(Button* button, std::function<void()> action) {
  if (!button) return;
  // Listeners add up: calling this twice on one button plays the sound twice and runs both
  // actions. The action is kept by the listener, so whatever it captures must stay valid as long
  // as the button can be clicked.
  button->onClick.AddListener([action = std::move(action)] {
    // Played first, so the click is heard even when the action is empty or throws.
    PlayClick();
    if (action) action();
  });
}

}  // namespace bd
