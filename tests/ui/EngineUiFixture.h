#pragma once
// Set-up of the engine UI toolkit tests: an engine with an event system, a 540 x 960 screen
// (canvas scale 0.5) and one canvas; taps go through Input like a window's mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"

namespace bd::engine::uitest {

class EngineUiFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  EngineUiFixture() {
    Screen::SetSize(540, 960);
    events = std::make_shared<EventSystem>();
    eng.AddSystem(events);
    canvas = UIFactory::CreateCanvas(scene(), "Canvas");
  }

  Scene& scene() { return *eng.Scenes().ActiveScene(); }
  Transform* root() { return canvas->transform(); }
  void Step() { eng.Step(kFrame); }

  // A plain image of `size` canvas units with its centre at `pos` from the canvas centre.
  Image* Box(const std::string& name, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
    Image* img = UIFactory::CreateImage(parent ? parent : root(), name, nullptr, size);
    img->rectTransform()->SetAnchoredPosition(pos);
    return img;
  }
  // Screen pixels (top-left origin) of a point given in canvas units from the canvas centre.
  static Vec2 ScreenOf(Vec2 canvasPos) { return {270 + canvasPos.x * 0.5f, 480 - canvasPos.y * 0.5f}; }

  void Down(Vec2 screen) { Input::Feed({InputEvent::Type::PointerDown, screen}); }
  void MoveTo(Vec2 screen) { Input::Feed({InputEvent::Type::PointerMove, screen}); }
  void Up(Vec2 screen) { Input::Feed({InputEvent::Type::PointerUp, screen}); }
  // Press in one frame, release in the next.
  void Tap(Vec2 screen) {
    Down(screen);
    Step();
    Up(screen);
    Step();
  }
  void Type(const std::string& text) {
    InputEvent e{InputEvent::Type::Text};
    e.text = text;
    Input::Feed(e);
    Step();
  }
  void Press(Key k) {
    InputEvent d{InputEvent::Type::KeyDown};
    d.key = k;
    Input::Feed(d);
    Step();
    InputEvent u{InputEvent::Type::KeyUp};
    u.key = k;
    Input::Feed(u);
  }

  Engine eng;
  std::shared_ptr<EventSystem> events;
  Canvas* canvas = nullptr;
};

}  // namespace bd::engine::uitest
