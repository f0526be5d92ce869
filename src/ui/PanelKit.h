#pragma once
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/TextAnchor.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIStyle.h"
#include "ui/CloseType.h"
#include "ui/LayerType.h"

namespace bd {

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// What a panel is made of, in the house style (colours and sizes of engine::UIStyle, widgets of
// engine::UIFactory): panel roots under the panel manager, the navy background, a veil behind
// dialogs, rounded panels, titles, body text, primary buttons whose action plays the click.
// Positions are offsets from the parent's centre in canvas units (1080 x 1920 reference).
class PanelKit {
 public:
  using Style = engine::UIStyle;
  // A dark veil behind dialogs.
  static constexpr engine::Color kBackdrop = engine::Color(0.03f, 0.04f, 0.09f, 0.72f);

  // A UI object (with its RectTransform) under `parent`.
  static engine::GameObject* NewUIObject(engine::Transform* parent, const std::string& name);
  // An object filling its parent, with optional margins.
  static engine::GameObject* NewStretched(engine::Transform* parent, const std::string& name,
                                          engine::Insets margins = {});
  // A fixed-size object at `position` from its parent's centre.
  static engine::GameObject* NewCentered(engine::Transform* parent, const std::string& name, engine::Vec2 position,
                                         engine::Vec2 size);

  // The deep navy gradient over the whole parent; it also takes the taps nothing else takes.
  static engine::Image* Background(engine::Transform* parent, const std::string& name = "bg");
  // A dark veil over the whole parent that catches taps meant for what lies behind a dialog.
  static engine::Image* Backdrop(engine::Transform* parent, const std::string& name = "mask");
  // A rounded panel (#2A335F, soft shadow).
  static engine::Image* Panel(engine::Transform* parent, const std::string& name, engine::Vec2 position,
                              engine::Vec2 size, engine::Color color = Style::kPanel);
  // A rounded rectangle without shadow (bars, tracks); not a tap target.
  static engine::Image* RoundedRect(engine::Transform* parent, const std::string& name, engine::Vec2 position,
                                    engine::Vec2 size, engine::Color color);

  // A label that lets taps through.
  static engine::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text,
                             engine::Vec2 position, engine::Vec2 size, int fontSize, bool bold,
                             engine::Color color = Style::kText,
                             engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);
  // DejaVu Sans Bold, white.
  static engine::Text* Title(engine::Transform* parent, const std::string& name, const std::string& text,
                             engine::Vec2 position, engine::Vec2 size, int fontSize = Style::kTitle);
  // DejaVu Sans 32, secondary colour, wrapped.
  static engine::Text* Body(engine::Transform* parent, const std::string& name, const std::string& text,
                            engine::Vec2 position, engine::Vec2 size);

  // A primary button (#3D7BFF, 120 high, rounded) with its label on the child "txt_btn_text".
  // Sizes below the minimum touch target are raised to it.
  static engine::Button* PrimaryButton(engine::Transform* parent, const std::string& name, const std::string& label,
                                       engine::Vec2 position, engine::Vec2 size = {560, Style::kButtonHeight});
  // A button action: the click sound first, then `action`.
  static void OnClick(engine::Button* button, std::function<void()> action);
  static void PlayClick();

  // The root object of a panel: fills the panel manager's object and carries the panel class.
  // Children added afterwards are found by the panel's Init when its Awake ran too early.
  template <class T, class Init = std::nullptr_t>
  static T* NewPanel(engine::Transform* manager, const std::string& name, LayerType layer, CloseType close,
                     Init init = nullptr) {
    engine::GameObject* root = NewStretched(manager, name);
    return root->AddComponent<T>([&](T& panel) {
      panel.layerType = layer;
      panel.closeType = close;
      if constexpr (!std::is_same_v<Init, std::nullptr_t>) init(panel);
    });
  }
};

}  // namespace bd
