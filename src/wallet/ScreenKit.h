#pragma once
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/InputField.h"
#include "ui/PanelKit.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class Text;
class Toggle;
class Transform;
}  // namespace engine

// Pieces the wallet and account screens share, in the house style of PanelKit: a header with a
// back button and a title, secondary buttons, labelled text fields, label and value rows and
// switches. Positions are offsets from the parent's centre in canvas units.
class ScreenKit {
 public:
  static constexpr engine::Color kSecondary = engine::Color::Hex(0x3A4478);
  static constexpr float kHeaderY = 840;

  // "btn_back" (a back arrow) at the top left and the title beside it; the button runs `back`
  // after the click sound.
  static engine::Button* Header(engine::Transform* parent, const std::string& title, std::function<void()> back);
  static engine::Button* SecondaryButton(engine::Transform* parent, const std::string& name, const std::string& label,
                                         engine::Vec2 position, engine::Vec2 size = {760, 120});
  // A round icon button (at least the minimum touch target).
  static engine::Button* IconButton(engine::Transform* parent, const std::string& name, engine::PictureKit::Icon icon,
                                    engine::Vec2 position, float size = 120);
  // A caption above a text field; the field is named `name` and takes `type`.
  static engine::InputField* Field(engine::Transform* parent, const std::string& name, const std::string& caption,
                                   const std::string& placeholder, engine::Vec2 position, engine::Vec2 size,
                                   engine::InputField::ContentType type = engine::InputField::ContentType::Standard);
  // A secondary-colour label at the left and a bold value (named `valueName`) at the right.
  static engine::Text* Row(engine::Transform* parent, const std::string& label, const std::string& valueName,
                           engine::Vec2 position, float width, engine::Color valueColor, int valueSize = 48);
  static engine::Toggle* Switch(engine::Transform* parent, const std::string& name, const std::string& label,
                                engine::Vec2 position, float width = 760);
  // A dialog over a veil: a stretched object `name` holding the veil, a panel, a title and a
  // body text, returned so buttons can be added.
  static engine::GameObject* Dialog(engine::Transform* parent, const std::string& name, const std::string& title,
                                    const std::string& body, engine::Vec2 size = {900, 760});
};

}  // namespace bd
