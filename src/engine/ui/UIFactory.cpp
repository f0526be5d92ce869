/*
 * Builds widgets out of game objects and components, the larger ones on top of the smaller:
 * CreateRect places an object, CreateImage and CreateText add a graphic to it, and buttons,
 * toggles, fields and lists combine those. Child texts and the check mark do not take touches, so
 * the touch falls to the graphic that stands for the whole control. Components are mostly
 * configured in the callback passed to AddComponent, and the factory keeps nothing itself.
 */
#include "engine/ui/UIFactory.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace bd::engine {

namespace {
GameObject* NewObject(Transform* parent, const std::string& name) { return parent->gameObject()->scene()->CreateObject(name, parent); }

// Half the shorter side caps the radius, so opposite corners cannot overlap: a 480 x 120 button
// gets min(24, 60) = 24, a 300 x 30 one gets 15.
float ButtonRadius(Vec2 size) { return std::min(UIStyle::kPanelRadius, std::min(size.x, size.y) * 0.5f); }
}  // namespace

Canvas* UIFactory::CreateCanvas(Scene& scene, const std::string& name, int sortingOrder) {
  GameObject* o = scene.CreateObject(name);
  o->AddComponent<RectTransform>();
  return o->AddComponent<Canvas>([&](Canvas& c) { c.SetSortingOrder(sortingOrder); });
}

RectTransform* UIFactory::CreateRect(Transform* parent, const std::string& name, Vec2 size, Vec2 position) {
  GameObject* o = NewObject(parent, name);
  return o->AddComponent<RectTransform>([&](RectTransform& rt) {
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
  });
}

Image* UIFactory::CreateImage(Transform* parent, const std::string& name, SpritePtr sprite, Vec2 size, Color color) {
  // The sprite may be null; CreateScrollList passes none to get a plain clear rectangle.
  RectTransform* rt = CreateRect(parent, name, size);
  return rt->gameObject()->AddComponent<Image>([&](Image& i) {
    i.SetSprite(std::move(sprite));
    i.SetColor(color);
  });
}

Image* UIFactory::CreatePanel(Transform* parent, const std::string& name, Vec2 size, Color color) {
  Image* img = CreateImage(parent, name, PictureKit::RoundedPanel(UIStyle::kPanelRadius), size, color);
  // Sliced drawing keeps the rounded corners at their own size while the middle stretches to the
  // panel's size.
  img->SetType(Image::Type::Sliced);
  return img;
}

Text* UIFactory::CreateText(Transform* parent, const std::string& name, const std::string& text, int fontSize, Color color,
                            TextAnchor alignment, bool bold, Vec2 size) {
  // A fontSize below 1 is raised to 1 by Text::SetFontSize, and wrapping stays on unless the
  // caller turns it off, as CreateInputField does.
  RectTransform* rt = CreateRect(parent, name, size);
  return rt->gameObject()->AddComponent<Text>([&](Text& t) {
    t.SetText(text);
    t.SetFontSize(fontSize);
    t.SetColor(color);
    t.SetAlignment(alignment);
    t.SetBold(bold);
  });
}

Button* UIFactory::CreateButton(Transform* parent, const std::string& name, const std::string& label, Vec2 size, Color color) {
  Image* bg = CreateImage(parent, name, PictureKit::RoundedRect(ButtonRadius(size)), size, color);
  bg->SetType(Image::Type::Sliced);
  Button* b = bg->gameObject()->AddComponent<Button>();
  Text* t = CreateText(bg->transform(), "Text", label, UIStyle::kTitleSmall, UIStyle::kText, TextAnchor::MiddleCenter, true);
  // The label follows the button's size, inset 16 units at the sides and 8 above and below.
  t->rectTransform()->SetStretch({16, 16, 8, 8});
  t->SetRaycastTarget(false);
  return b;
}

Toggle* UIFactory::CreateToggle(Transform* parent, const std::string& name, const std::string& label, ToggleGroup* group,
                                Vec2 size) {
  RectTransform* root = CreateRect(parent, name, size);
  // With kMinTouchTarget at 96 this comes to 72 for every row height: the first term is 96 * 0.75
  // = 72, and the second is capped at the same value.
  float box = std::max(UIStyle::kMinTouchTarget * 0.75f, std::min(size.y, 96.0f) * 0.75f);
  Image* bg = CreateImage(root->transform(), "Background", PictureKit::RoundedRect(16), {box, box}, UIStyle::kField);
  bg->SetType(Image::Type::Sliced);
  // Anchored to the middle of the row's left edge, so the box stays there when the row is resized.
  bg->rectTransform()->SetAnchoredRect({0, 0.5f}, {0, 0}, {box, box});
  Image* check = CreateImage(bg->transform(), "Checkmark", PictureKit::RoundedRect(10), {box * 0.6f, box * 0.6f}, UIStyle::kPrimary);
  check->SetType(Image::Type::Sliced);
  check->SetRaycastTarget(false);
  Text* t = CreateText(root->transform(), "Label", label, UIStyle::kBody, UIStyle::kText, TextAnchor::MiddleLeft);
  // The text starts 20 units to the right of the box, at 72 + 20 = 92 from the row's left edge.
  t->rectTransform()->SetStretch({box + 20, 0, 0, 0});
  t->SetRaycastTarget(false);
  // The whole row is the touch target.
  Image* hit = root->gameObject()->AddComponent<Image>([](Image& i) { i.SetColor(Color(1, 1, 1, 0)); });
  return root->gameObject()->AddComponent<Toggle>([&](Toggle& tg) {
    // The two graphics have different roles: the background is the target graphic of Selectable,
    // while the check mark is the one that Toggle::ShowGraphic fades with the value.
    tg.SetTargetGraphic(bg);
    tg.SetGraphic(check);
    if (group) tg.SetGroup(group);
    (void)hit;
  });
}

InputField* UIFactory::CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder, Vec2 size,
                                        InputField::ContentType type) {
  Image* bg = CreateImage(parent, name, PictureKit::RoundedRect(ButtonRadius(size)), size, UIStyle::kField);
  bg->SetType(Image::Type::Sliced);
  // Both texts below have wrapping off, so a long line runs past the field; the mask cuts it at
  // the edge.
  bg->gameObject()->AddComponent<RectMask2D>();
  Text* hint = CreateText(bg->transform(), "Placeholder", placeholder, 36, UIStyle::kTextSecondary.WithAlpha(0.7f),
                          TextAnchor::MiddleLeft);
  hint->rectTransform()->SetStretch({28, 28, 8, 8});
  hint->SetWrap(false);
  hint->SetRaycastTarget(false);
  Text* label = CreateText(bg->transform(), "Text", "", 36, UIStyle::kText, TextAnchor::MiddleLeft);
  // Same insets and alignment as the placeholder, so typed text appears where the hint stood.
  label->rectTransform()->SetStretch({28, 28, 8, 8});
  label->SetWrap(false);
  label->SetRaycastTarget(false);
  return bg->gameObject()->AddComponent<InputField>([&](InputField& f) {
    f.SetContentType(type);
    f.SetTextComponent(label);
    f.SetPlaceholder(hint);
  });
}

ScrollRect* UIFactory::CreateScrollList(Transform* parent, const std::string& name, Vec2 size, float spacing) {
  // A clear image makes the whole list draggable, also between items.
  Image* area = CreateImage(parent, name, nullptr, size, Color(1, 1, 1, 0));
  GameObject* content = NewObject(area->transform(), "Content");
  RectTransform* crt = content->AddComponent<RectTransform>([](RectTransform& rt) {
    // Stretched along the top edge of the list with the pivot at its own top: the width follows
    // the list, and added height grows downwards, so the first item stays at the top.
    rt.SetAnchors({0, 1}, {1, 1});
    rt.SetPivot({0.5f, 1});
    rt.SetSizeDelta({0, 0});
    rt.SetAnchoredPosition({0, 0});
  });
  content->AddComponent<VerticalLayoutGroup>([&](VerticalLayoutGroup& g) {
    g.SetSpacing(spacing);
    g.SetPadding({0, 0, spacing, spacing});
    g.SetControlChildWidth(true);
    g.SetChildAlignment(TextAnchor::UpperCenter);
  });
  // Sizes the content from the column's layout; without it the content would keep the zero height
  // set above and leave nothing to scroll.
  content->AddComponent<ContentSizeFitter>();
  return area->gameObject()->AddComponent<ScrollRect>([&](ScrollRect& s) { s.SetContent(crt); });
}

}  // namespace bd::engine
