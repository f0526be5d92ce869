#pragma once

namespace bd::engine {

class Scene;

// A subsystem hooked into the frame loop (physics, UI events, audio, ...). Every hook gets each
// live scene in turn.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Before the components' Update: input dispatch, physics steps and their contact events.
  virtual void PreUpdate(Scene&) {}
  // After LateUpdate: layout, animation stand-ins.
  virtual void PostUpdate(Scene&) {}
  // Once per frame after all scenes.
  virtual void EndFrame() {}
};

}  // namespace bd::engine
