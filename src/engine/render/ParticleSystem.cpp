/*
 * Simulates particles on the CPU and draws each as a rotated quad. Awake seeds the generator and
 * may call Play, which emits the burst; Update then emits at the steady rate, moves and ages the
 * particles and removes the dead. Positions live in the space of the enclosing canvas, or in world
 * space without one, and Draw maps them to the screen.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/Canvas.h"

namespace bd::engine {

namespace {
uint32_t g_seedCounter = 0x9E3779B9u;
}

void ParticleSystem::Awake() {
  // A zero seed takes the next value of a counter shared by the emitters, so those made one after
  // another differ.
  state_ = settings_.seed ? settings_.seed : (g_seedCounter = g_seedCounter * 1664525u + 1013904223u);
  // Xorshift maps zero to zero, so a zero state would give 0 for ever.
  if (state_ == 0) state_ = 1;
  if (settings_.playOnAwake) Play();
}

float ParticleSystem::Random01() {
  // xorshift32: cheap and the same on every platform.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // 24 bits fit a float exactly, so the result stays below 1.
  return (state_ & 0xFFFFFF) / 16777216.0f;
}

Transform* ParticleSystem::SimulationSpace() const {
  Canvas* c = gameObject()->GetComponentInParent<Canvas>();
  return c ? c->transform() : nullptr;
}

void ParticleSystem::Play() {
  playing_ = emitting_ = played_ = true;
  elapsed_ = carry_ = 0;
  Emit(settings_.burst);
}

void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Emit(int count) {
  if (count <= 0 || !gameObject()) return;
  Transform* space = SimulationSpace();
  Vec2 origin = transform()->position();
  if (space) origin = space->InverseTransformPoint(origin);
  const Settings& s = settings_;
  for (int i = 0; i < count; ++i) {
    Particle p;
    float angle = (s.direction + (Random01() - 0.5f) * s.spread) * kDeg2Rad;
    Vec2 dir{std::cos(angle), std::sin(angle)};
    // The square root spreads points evenly over the disc; a plain random radius would crowd the
    // centre.
    float r = s.emitRadius * std::sqrt(Random01());
    float ra = Random01() * 360.0f * kDeg2Rad;
    p.position = origin + Vec2{std::cos(ra), std::sin(ra)} * r;
    p.velocity = dir * Range(s.speedMin, s.speedMax);
    // The lower limit keeps the age / life division in Draw away from zero.
    p.life = std::max(0.01f, Range(s.lifetimeMin, s.lifetimeMax));
    p.size = Range(s.sizeMin, s.sizeMax);
    p.rotation = Random01() * 360.0f;
    p.spin = Range(s.spinMin, s.spinMax);
    particles_.push_back(p);
  }
}

void ParticleSystem::Update() {
  if (!playing_) return;
  float dt = Time::deltaTime();
  elapsed_ += dt;
  const Settings& s = settings_;
  if (emitting_ && s.rate > 0) {
    // The fraction is carried over: rate 10 and dt 0.25 give 2.5, so 2 are emitted now and 0.5
    // waits.
    carry_ += s.rate * dt;
    int n = static_cast<int>(carry_);
    carry_ -= n;
    Emit(n);
  }
  if (emitting_ && !s.loop && elapsed_ >= s.duration) emitting_ = false;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= s.gravity * dt;
    // The clamp stops a long frame from reversing the motion: drag 5 and dt 0.25 would give a
    // factor of -0.25.
    if (s.drag > 0) p.velocity = p.velocity * std::max(0.0f, 1 - s.drag * dt);
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  // Tested after the removal, so playing ends in the update in which the last particle dies.
  if (!emitting_ && particles_.empty()) {
    playing_ = false;
    if (s.destroyWhenDone) Destroy(gameObject());
  }
}

void ParticleSystem::Draw(DrawList& list, const Affine2& worldToScreen) {
  if (particles_.empty()) return;
  const SpritePtr& sprite = settings_.sprite ? settings_.sprite : PictureKit::Circle(32);
  Transform* space = SimulationSpace();
  Affine2 m = space ? worldToScreen * Affine2::Of(*space) : worldToScreen;
  Rect uv = sprite->uvRect();
  for (const Particle& p : particles_) {
    float t = Clamp01(p.age / p.life);
    // Half the side: size 0.2 with endSize 0.3 at mid-life gives 0.2 * 0.65 * 0.5 = 0.065.
    float half = p.size * Lerp(1.0f, settings_.endSize, t) * 0.5f;
    Color c = Color::Lerp(settings_.startColor, settings_.endColor, t);
    Vec2 ax = Vec2{half, 0}.Rotated(p.rotation), ay = Vec2{0, half}.Rotated(p.rotation);
    Vec2 corners[4] = {m.Apply(p.position - ax + ay), m.Apply(p.position + ax + ay), m.Apply(p.position + ax - ay),
                       m.Apply(p.position - ax - ay)};
    list.AddQuad(sprite->picture(), corners, uv.x, uv.y, uv.xMax(), uv.yMax(), c);
  }
}

}  // namespace bd::engine
