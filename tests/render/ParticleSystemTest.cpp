/*
 * Runs particle emitters inside a real engine: a test fills in Settings, has the fixture attach
 * the emitter to a new object, steps the engine at 60 frames a second and then looks at particle
 * counts, object handles or the quads of a DrawList. The fixture sets the screen size and a camera
 * first, because the drawing tests measure in pixels. An emitter may take its own object with it
 * when it ends, so survival is asked of a handle and not of the emitter pointer.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"

namespace bd::engine {
namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  ParticleSystemTest() {
    Screen::SetSize(540, 960);
    scene().CreateObject("cam")->AddComponent<Camera>();
  }
  Scene& scene() { return *eng.Scenes().ActiveScene(); }
  ParticleSystem* Emitter(ParticleSystem::Settings s) {
    return scene().CreateObject("fx")->AddComponent<ParticleSystem>([&](ParticleSystem& p) { p.SetSettings(s); });
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so a product just under a whole number loses
    // no step: Run(0.35f) is 21 steps.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) eng.Step(1.0f / 60);
  }
  Engine eng;
  SceneRenderer scenes;
};

TEST_F(ParticleSystemTest, BurstLivesItsLifeThenTheObjectGoes) {
  ParticleSystem::Settings s;
  s.burst = 12;
  s.lifetimeMin = 0.3f;
  s.lifetimeMax = 0.5f;
  ParticleSystem* p = Emitter(s);
  Handle<GameObject> obj = p->gameObject()->handle();
  EXPECT_EQ(p->particleCount(), 12);
  Run(0.2f);
  EXPECT_EQ(p->particleCount(), 12);
  EXPECT_TRUE(obj);
  Run(0.35f);  // past the longest life
  EXPECT_FALSE(obj);
}

TEST_F(ParticleSystemTest, LoopingAndKeptEmittersStay) {
  ParticleSystem::Settings loop;
  loop.burst = 0;
  loop.rate = 60;
  loop.loop = true;
  loop.lifetimeMin = loop.lifetimeMax = 0.25f;
  ParticleSystem* a = Emitter(loop);
  Handle<GameObject> ha = a->gameObject()->handle();
  ParticleSystem::Settings kept;
  kept.burst = 3;
  kept.lifetimeMin = kept.lifetimeMax = 0.1f;
  // Without this the object would go with its last particle, and b could not be asked or played
  // again below.
  kept.destroyWhenDone = false;
  ParticleSystem* b = Emitter(kept);
  Handle<GameObject> hb = b->gameObject()->handle();
  Run(2);
  EXPECT_TRUE(ha);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_NEAR(a->particleCount(), 15, 2);  // about rate x life alive at a time
  EXPECT_TRUE(hb);
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(b->particleCount(), 0);
  b->Play();  // can be played again
  EXPECT_EQ(b->particleCount(), 3);
  a->Stop();
  // Twice the 0.25 s life, so the particles still alive at Stop have died and the object has gone.
  Run(0.5f);
  EXPECT_FALSE(ha);
}

TEST_F(ParticleSystemTest, GravityPullsParticlesDownAndTheyAreDrawn) {
  ParticleSystem::Settings s;
  s.burst = 20;
  s.speedMin = s.speedMax = 0;
  s.gravity = 10;
  s.lifetimeMin = s.lifetimeMax = 2;
  s.sizeMin = s.sizeMax = 0.5f;
  ParticleSystem* p = Emitter(s);
  p->transform()->SetPosition({0, 0});
  Run(0.5f);
  DrawList list;
  scenes.Build(list, 540, 960);
  int quads = 0;
  for (auto& c : list.commands()) {
    if (c.source != p) continue;
    ++quads;
    // Fallen about g t^2 / 2 = 1.25 units = 120 px below the centre.
    float cy = (c.corners[0].y + c.corners[2].y) / 2;
    // Moving in 30 steps can shift the fall by about 10 x (1/60) x 0.5 / 2 = 0.04 units, or 4 px,
    // which the tolerance of 6 allows.
    EXPECT_NEAR(cy, 480 + 120, 6);
  }
  EXPECT_EQ(quads, 20);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
  ParticleSystem::Settings s;
  s.seed = 99;
  ParticleSystem* a = Emitter(s);
  ParticleSystem* b = Emitter(s);
  Run(0.1f);
  DrawList list;
  scenes.Build(list, 540, 960);
  std::vector<Vec2> pa, pb;
  for (auto& c : list.commands()) {
    if (c.source == a) pa.push_back(c.corners[0]);
    if (c.source == b) pb.push_back(c.corners[0]);
  }
  // Also keeps two empty lists from passing as equal.
  ASSERT_EQ(pa.size(), 20u);
  EXPECT_EQ(pa, pb);
}

}  // namespace
}  // namespace bd::engine
