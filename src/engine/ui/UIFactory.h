#pragma once
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextAnchor.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIStyle.h"

namespace bd::engine {

// Ready-made UI objects in the house style, for scene builders and tests. Each returns the
// main component; its object is under `parent`, centred on the parent unless noted, and every
// value can be changed afterwards.
class UIFactory {
 public:
  // A root screen canvas (reference 1080 x 1920).
  static Canvas* CreateCanvas(Scene& scene, const std::string& name = "Canvas", int sortingOrder = 0);
  // An empty rectangle.
  static RectTransform* CreateRect(Transform* parent, const std::string& name, Vec2 size = {100, 100}, Vec2 position = {});
  static Image* CreateImage(Transform* parent, const std::string& name, SpritePtr sprite, Vec2 size,
                            Color color = Color(1, 1, 1, 1));
  // A rounded panel with a soft shadow.
  static Image* CreatePanel(Transform* parent, const std::string& name, Vec2 size, Color color = UIStyle::kPanel);
  static Text* CreateText(Transform* parent, const std::string& name, const std::string& text, int fontSize = UIStyle::kBody,
                          Color color = UIStyle::kText, TextAnchor alignment = TextAnchor::MiddleCenter, bool bold = false,
                          Vec2 size = {600, 80});
  // A rounded button with a bold label in a child "Text".
  static Button* CreateButton(Transform* parent, const std::string& name, const std::string& label,
                              Vec2 size = {480, UIStyle::kButtonHeight}, Color color = UIStyle::kPrimary);
  // A check box ("Background", "Background/Checkmark") with a label ("Label") on its right.
  static Toggle* CreateToggle(Transform* parent, const std::string& name, const std::string& label,
                              ToggleGroup* group = nullptr, Vec2 size = {420, 96});
  // A text field with children "Text" and "Placeholder".
  static InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder,
                                      Vec2 size = {720, 110},
                                      InputField::ContentType type = InputField::ContentType::Standard);
  // A vertical scroll list: the object clips and scrolls; add items under content(), a column
  // ("Content") that grows with its children.
  static ScrollRect* CreateScrollList(Transform* parent, const std::string& name, Vec2 size, float spacing = 16);
};

}  // namespace bd::engine
