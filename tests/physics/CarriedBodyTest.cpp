// What keeps a wheel full of knives cheap to step: a carried body's shapes ride on the body
// above it (one body for a wheel and its stuck knives, turning together, touching and reporting
// as the knives' own bodies did; let go, a knife has its own body again), and Box2D's step
// timers, which nothing reads, do not run.
#include <box2d/box2d.h>

#include <chrono>
#include <thread>

#include "physics/PhysicsTestSupport.h"

namespace bd::engine::test {
namespace {

// A static wheel at the origin turned by hand, with a knife stuck at its top (a kinematic body
// with a box reaching out of the rim), and a dynamic box dropped onto where the knife points.
class CarriedKnife : public PhysicsFixture {
 protected:
  void Build() {
    wheel = Object("Wheel", {0, 0});
    wheelBody = wheel->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetBodyType(RigidbodyType2D::Static); });
    wheel->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(1); });
    knife = Object("Knife", {0, 1.5f}, wheel->transform());
    knifeBody = knife->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetBodyType(RigidbodyType2D::Kinematic); });
    knifeShape = knife->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.2f, 1.0f}); });
    knifeRec = knife->AddComponent<ContactRecorder>();
    Frames(1);
  }
  GameObject* Drop(Vec2 at) {
    GameObject* box = Object("Box", at);
    box->AddComponent<Rigidbody2D>();
    box->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.3f, 0.3f}); });
    return box;
  }

  GameObject *wheel = nullptr, *knife = nullptr;
  Rigidbody2D *wheelBody = nullptr, *knifeBody = nullptr;
  BoxCollider2D* knifeShape = nullptr;
  ContactRecorder* knifeRec = nullptr;
};

TEST_F(CarriedKnife, ShapesJoinTheWheelsBodyAndComeBackWhenLetGo) {
  Build();
  const int bodies = world().simulationBodyCount();
  EXPECT_EQ(knifeShape->attachedRigidbody(), knifeBody);
  knifeBody->SetCarried(true);
  EXPECT_TRUE(knifeBody->carried());
  EXPECT_FALSE(knifeBody->IsSimulating());
  EXPECT_EQ(knifeShape->attachedRigidbody(), wheelBody);
  EXPECT_EQ(world().simulationBodyCount(), bodies - 1);

  knifeBody->SetCarried(false);
  EXPECT_EQ(knifeShape->attachedRigidbody(), knifeBody);
  EXPECT_TRUE(knifeBody->IsSimulating());
  EXPECT_EQ(world().simulationBodyCount(), bodies);
  // Let go and made dynamic, it falls on its own.
  knifeBody->SetBodyType(RigidbodyType2D::Dynamic);
  knife->transform()->SetParent(nullptr, true);
  knife->transform()->SetPosition({3, 1.5f});  // clear of the wheel
  const float y = knife->transform()->position().y;
  Frames(30);
  EXPECT_LT(knife->transform()->position().y, y - 0.5f);
}

TEST_F(CarriedKnife, TurnsWithTheWheelAndStillStopsAndReportsWhatHitsIt) {
  Build();
  knifeBody->SetCarried(true);
  // Half a turn: the knife now points down, at (0, -1.5); nothing is left at the top.
  for (int i = 0; i < 36; ++i) {
    wheel->transform()->Rotate(5);
    Frames(1);
  }
  Frames(3);  // the last turn reaches the simulation with the next fixed step
  EXPECT_EQ(world().OverlapPoint({0, 1.7f}), nullptr);
  EXPECT_EQ(world().OverlapPoint({0, -1.7f}), knifeShape);

  // Turned back a quarter: the knife points left and stops a box dropped on its blade.
  for (int i = 0; i < 18; ++i) {
    wheel->transform()->Rotate(-5);
    Frames(1);
  }
  Frames(3);
  EXPECT_EQ(world().OverlapPoint({-1.7f, 0}), knifeShape);
  GameObject* box = Drop({-1.7f, 2});
  auto* boxRec = box->AddComponent<ContactRecorder>();
  Seconds(1.5f);
  ASSERT_EQ(knifeRec->collisions.size(), 1u);
  EXPECT_EQ(knifeRec->collisions[0].gameObject, box);
  ASSERT_EQ(boxRec->collisions.size(), 1u);
  EXPECT_EQ(boxRec->collisions[0].gameObject, knife);  // the knife is what it hit, not the wheel
  EXPECT_EQ(boxRec->collisions[0].collider, knifeShape);
  // Resting on the blade: its top face at y = 0.1, the box half 0.15 tall.
  EXPECT_NEAR(box->transform()->position().y, 0.25f, 0.05f);
}

}  // namespace
}  // namespace bd::engine::test

namespace bd::engine::test {
namespace {

// Box2D's step profile is not timed: a step that takes milliseconds (a slow contact listener)
// reads as zero, since the engine's no-op timers stand in for the library's.
TEST(Box2DProfile, StepsAreNotTimed) {
  struct Slow : b2ContactListener {
    void BeginContact(b2Contact*) override { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
  } slow;
  b2World w(b2Vec2(0, -10));
  w.SetContactListener(&slow);
  b2BodyDef ground;
  b2PolygonShape box;
  box.SetAsBox(5, 0.5f);
  w.CreateBody(&ground)->CreateFixture(&box, 0);
  b2BodyDef falling;
  falling.type = b2_dynamicBody;
  falling.position.Set(0, 0.9f);
  b2PolygonShape small;
  small.SetAsBox(0.5f, 0.5f);
  w.CreateBody(&falling)->CreateFixture(&small, 1);
  for (int i = 0; i < 10; ++i) w.Step(1.0f / 60, 8, 3);
  EXPECT_EQ(w.GetProfile().step, 0.0f);
  EXPECT_EQ(w.GetProfile().collide, 0.0f);
}

}  // namespace
}  // namespace bd::engine::test
