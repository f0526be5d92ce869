#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace bd::engine {

enum class Key { Space, Escape, Back, Return, Backspace, Left, Right, Up, Down, Delete, F1, Count };

// One input event as a back end (window, script, bot) reports it.
struct InputEvent {
  enum class Type { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Text, Wheel };
  InputEvent() = default;
  InputEvent(Type t, Vec2 p = {}) : type(t), position(p) {}
  Type type = Type::PointerMove;
  Vec2 position{};  // screen pixels, origin top-left
  Key key = Key::Space;
  std::string text;
  float wheel = 0;
};

// Pointer, key and text state of the current frame. Back ends Feed events before the frame;
// "down" and "up" flags last exactly one frame.
class Input {
 public:
  static bool GetMouseButtonDown(int button = 0) { return button == 0 && s_.pointerDown; }
  static bool GetMouseButton(int button = 0) { return button == 0 && s_.pointerHeld; }
  static bool GetMouseButtonUp(int button = 0) { return button == 0 && s_.pointerUp; }
  static Vec2 mousePosition() { return s_.pointer; }
  static bool GetKeyDown(Key k) { return s_.keysDown[static_cast<int>(k)]; }
  static bool GetKey(Key k) { return s_.keysHeld[static_cast<int>(k)]; }
  static const std::string& textInput() { return s_.text; }
  static float wheelDelta() { return s_.wheel; }
  // The device's back key (Escape on a desktop).
  static bool BackKeyDown() { return GetKeyDown(Key::Back) || GetKeyDown(Key::Escape); }

  static void Feed(const InputEvent& e);
  static void EndFrame();
  static void Reset() { s_ = State{}; }

 private:
  struct State {
    bool pointerDown = false, pointerHeld = false, pointerUp = false;
    Vec2 pointer{};
    bool keysDown[static_cast<int>(Key::Count)] = {};
    bool keysHeld[static_cast<int>(Key::Count)] = {};
    std::string text;
    float wheel = 0;
  };
  static State s_;
};

// A list of timed input events replayed into the engine: for tests and the bot.
class ScriptedInput {
 public:
  // Queues an event to be fed at the first frame whose unscaled time reaches `at`.
  void At(float at, InputEvent e) { events_.push_back({at, std::move(e)}); }
  void Tap(float at, Vec2 screen);
  void KeyPress(float at, Key k);
  // Feeds what is due; call before each frame.
  void Pump(float now);
  bool Empty() const { return events_.empty(); }

 private:
  struct Timed { float at; InputEvent e; };
  std::deque<Timed> events_;
};

}  // namespace bd::engine
