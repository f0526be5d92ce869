/*
 * Folds input events into one shared state for the frame and replays timed scripts into it. Feed
 * sets the flags; EndFrame clears the one-frame ones, while held flags and the pointer position
 * carry over.
 */
#include "engine/core/Input.h"

namespace bd::engine {

Input::State Input::s_{};

void Input::Feed(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::PointerDown:
      s_.pointer = e.position;
      s_.pointerDown = true;
      s_.pointerHeld = true;
      break;
    case InputEvent::Type::PointerUp:
      // A press and release fed in one frame leave both one-frame flags set and pointerHeld false.
      s_.pointer = e.position;
      s_.pointerUp = true;
      s_.pointerHeld = false;
      break;
    case InputEvent::Type::PointerMove: s_.pointer = e.position; break;
    case InputEvent::Type::KeyDown:
      s_.keysDown[static_cast<int>(e.key)] = true;
      s_.keysHeld[static_cast<int>(e.key)] = true;
      break;
    case InputEvent::Type::KeyUp: s_.keysHeld[static_cast<int>(e.key)] = false; break;
    // Text and wheel movement add up over all events of the frame.
    case InputEvent::Type::Text: s_.text += e.text; break;
    case InputEvent::Type::Wheel: s_.wheel += e.wheel; break;
  }
}

void Input::EndFrame() {
  s_.pointerDown = s_.pointerUp = false;
  for (bool& k : s_.keysDown) k = false;
  s_.text.clear();
  s_.wheel = 0;
}

void ScriptedInput::Tap(float at, Vec2 screen) {
  At(at, {InputEvent::Type::PointerDown, screen});
  At(at + 0.001f, {InputEvent::Type::PointerUp, screen});
}

void ScriptedInput::KeyPress(float at, Key k) {
  InputEvent d{InputEvent::Type::KeyDown};
  d.key = k;
  InputEvent u{InputEvent::Type::KeyUp};
  u.key = k;
  At(at, d);
  At(at + 0.001f, u);
}

void ScriptedInput::Pump(float now) {
  // A down and its up in the same frame would cancel the press; keep the up for the next frame.
  bool pressedThisFrame = false;
  // Only the front is examined, so events must be queued in time order: one for 1.0 queued behind
  // one for 2.0 waits until 2.0.
  while (!events_.empty() && events_.front().at <= now) {
    auto& e = events_.front().e;
    bool isUp = e.type == InputEvent::Type::PointerUp || e.type == InputEvent::Type::KeyUp;
    // Stops the whole pump, which keeps the order. For a tap at 1.0 pumped at 1.016, the down goes
    // in now and the up at the next call.
    if (isUp && pressedThisFrame) break;
    if (e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::KeyDown) pressedThisFrame = true;
    Input::Feed(e);
    events_.pop_front();
  }
}

}  // namespace bd::engine
