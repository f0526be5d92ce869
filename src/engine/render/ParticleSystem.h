#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/WorldDrawable.h"

namespace bd::engine {

// A small emitter: a burst of particles (and optionally a steady rate) flying out from the
// transform's position, falling with gravity, shrinking and fading over their life. When it
// has finished and its last particle is gone, it destroys its object (unless told not to), so
// a played effect cleans up after itself. Under a canvas, units are canvas units.
class ParticleSystem : public WorldDrawable {
 public:
  struct Settings {
    int burst = 20;               // particles emitted when playing starts
    float rate = 0;               // more particles per second while emitting
    float duration = 0.5f;        // emitting time in seconds
    bool loop = false;            // emit for ever (never finishes)
    float lifetimeMin = 0.4f, lifetimeMax = 0.9f;
    float speedMin = 1.5f, speedMax = 4.0f;
    float sizeMin = 0.08f, sizeMax = 0.2f;
    float endSize = 0.3f;         // size at the end of a life, as a fraction of the start size
    float direction = 90;         // degrees, counter-clockwise from +x
    float spread = 360;           // full cone angle in degrees
    float emitRadius = 0;         // particles start within this distance of the centre
    float gravity = 6;            // downward acceleration (negative rises)
    float drag = 0;               // share of the speed lost per second
    float spinMin = -360, spinMax = 360;  // degrees per second
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    SpritePtr sprite;             // a soft disc when unset
    bool playOnAwake = true;
    bool destroyWhenDone = true;
    uint32_t seed = 0;            // 0: a fresh seed per emitter
  };

  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  void SetSettings(const Settings& s) { settings_ = s; }

  void Play();
  // Stops emitting; live particles finish their lives.
  void Stop();
  void Emit(int count);
  void Clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  void Awake() override;
  void Update() override;
  void Draw(DrawList& list, const Affine2& worldToScreen) override;

 private:
  struct Particle {
    Vec2 position, velocity;
    float age = 0, life = 1, size = 0.1f, rotation = 0, spin = 0;
  };
  float Random01();
  float Range(float a, float b) { return a + (b - a) * Random01(); }
  Transform* SimulationSpace() const;

  Settings settings_;
  std::vector<Particle> particles_;
  bool playing_ = false, emitting_ = false, played_ = false;
  float elapsed_ = 0, carry_ = 0;
  uint32_t state_ = 0;
};

}  // namespace bd::engine
