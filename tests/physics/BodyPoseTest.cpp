/*
 * Checks how a game object's transform and its simulated body stay in step, in both directions.
 * Transform changes made by tweens, parents or direct calls must reach the body, and a dynamic
 * body's motion must come back as a local pose under whatever parent it has. Tests build objects
 * through the shared physics fixture, advance time by frames, seconds or single engine steps, and
 * compare with values worked out by hand. Further cases cover activation, destruction, mass,
 * impulses and the number of fixed steps per frame time. The last test combines these in a knife
 * that sticks to a turning wheel.
 */
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "physics/PhysicsTestSupport.h"

namespace bd::engine::test {
namespace {

class BodyPose : public PhysicsFixture {};

TEST_F(BodyPose, KinematicChildTurnsWithItsParent) {
  GameObject* wheel = Object("Wheel", {1, 1});
  GameObject* knife = Object("Knife", {3, 1}, wheel->transform());
  // Sets the world position explicitly, so the knife sits 2 units to the right of the wheel's
  // centre whatever its local position is.
  knife->transform()->SetPosition({3, 1});
  auto* rb = knife->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetBodyType(RigidbodyType2D::Kinematic); });
  knife->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({1, 0.2f}); });
  Frames(3);
  ExpectNear(rb->position(), {3, 1}, 1e-4f);

  Tweens::RotateZ(wheel->transform(), 90, 0.5f)->SetEase(Ease::Linear);
  // The tween ends after 0.5 seconds. The extra 0.2 lets fixed steps run after the last turn, so
  // the body has taken over the final pose.
  Seconds(0.7f);
  // A quarter turn counter-clockwise about (1, 1) takes (3, 1) to (1, 3).
  ExpectNear(knife->transform()->position(), {1, 3}, 1e-4f);
  EXPECT_NEAR(knife->transform()->rotation(), 90, 1e-3f);
  ExpectNear(rb->position(), {1, 3}, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 90, 1e-3f);
  // The parent's turn moves the body by pose alone, and the velocity it reports stays zero.
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));

  // The simulation has the knife there: a box dropped above (1, 3) lands on it.
  GameObject* probe = Object("Probe", {1, 5});
  probe->AddComponent<Rigidbody2D>();
  probe->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.4f, 0.4f}); });
  auto* rec = probe->AddComponent<ContactRecorder>();
  Seconds(1.5f);
  // Exactly one enter event is expected, since resting on the knife afterwards is not a new
  // contact.
  ASSERT_EQ(rec->collisions.size(), 1u);
  EXPECT_EQ(rec->collisions[0].gameObject, knife);
  EXPECT_EQ(rec->collisions[0].rigidbody, rb);
  // The rotated knife is 1 unit tall around y = 3: the probe rests on its top at 3.5.
  EXPECT_NEAR(probe->transform()->position().y, 3.7f, 0.05f);
}

TEST_F(BodyPose, DynamicBodyWritesItsWorldPoseBackUnderATurnedScaledParent) {
  world().SetGravity({0, -10});
  GameObject* parent = Object("Parent", {10, 5});
  parent->transform()->SetLocalRotation(90);
  parent->transform()->SetLocalScale({2, 2});
  GameObject* faller = scene().CreateObject("Faller", parent->transform());
  // Local (1, 0) is doubled to (2, 0), turned a quarter to (0, 2) and added to (10, 5).
  faller->transform()->SetLocalPosition({1, 0});  // world (10, 7)
  faller->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetFreezeRotation(true); });
  faller->AddComponent<CircleCollider2D>();

  GameObject* spinner = scene().CreateObject("Spinner", parent->transform());
  // Local (0, 3) becomes (0, 6), then (-6, 0) after the turn, then (4, 5).
  spinner->transform()->SetLocalPosition({0, 3});  // world (4, 5)
  auto* spin = spinner->AddComponent<Rigidbody2D>([](Rigidbody2D& r) {
    r.SetGravityScale(0);
    // Without drag or gravity the spin stays at 45 degrees per second, so the angle below is
    // simply speed times time.
    r.SetAngularDrag(0);
    r.SetAngularVelocity(45);
  });
  spinner->AddComponent<BoxCollider2D>();

  ExpectNear(faller->transform()->position(), {10, 7}, 1e-4f);
  eng.Step(0.5f);  // clamped to a third of a second: 16 steps, the rest stays in the accumulator
  int64_t n = world().stepCount();
  ASSERT_GT(n, 0);
  // Semi-implicit Euler: after n steps of dt the body fell g dt^2 n (n + 1) / 2.
  float dt = Time::fixedDeltaTime();
  // With 16 steps of 0.02 this is 10 * 0.0004 * 136 = 0.544, so the body ends near y = 6.456 and
  // its local x near 0.728.
  float fell = 10 * dt * dt * static_cast<float>(n * (n + 1)) / 2;
  Vec2 world = faller->transform()->position();
  EXPECT_NEAR(world.x, 10, 1e-3f);
  EXPECT_NEAR(world.y, 7 - fell, 1e-3f);
  // The local pose is expressed in the parent's turned and scaled frame.
  ExpectNear(parent->transform()->TransformPoint(faller->transform()->localPosition()), world, 1e-4f);
  // Straight down in the world is local -x in a frame turned a quarter and scaled twice.
  ExpectNear(faller->transform()->localPosition(), {1 - fell / 2, 0}, 1e-3f);
  ExpectNear(parent->transform()->position(), {10, 5}, 0);
  EXPECT_NEAR(faller->transform()->rotation(), 90, 1e-4f);

  // For 16 steps this is 14.4 degrees: the local rotation reads 14.4 and the world rotation 104.4,
  // because the parent adds its 90.
  float turned = 45 * dt * static_cast<float>(n);
  EXPECT_NEAR(spinner->transform()->rotation(), 90 + turned, 1e-2f);
  EXPECT_NEAR(spinner->transform()->localRotation(), turned, 1e-2f);
  EXPECT_NEAR(spin->angularVelocity(), 45, 1e-3f);
  ExpectNear(spinner->transform()->position(), {4, 5}, 1e-4f);
}

TEST_F(BodyPose, ReparentingKeepsTheWorldPoseAndTheMotion) {
  world().SetGravity({0, 0});
  GameObject* a = Object("A", {3, 0});
  a->transform()->SetLocalRotation(30);
  GameObject* b = Object("B", {-2, 4});
  b->transform()->SetLocalRotation(-45);
  // The new parent differs in place, turn and scale, so a pose or velocity carried over in local
  // terms would show up as an error.
  b->transform()->SetLocalScale({0.5f, 0.5f});
  GameObject* body = Object("Body", {5, 5}, a->transform());
  body->transform()->SetPosition({5, 5});
  auto* rb = body->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetVelocity({1, 0}); });
  body->AddComponent<CircleCollider2D>();
  // A frame of 0.02 seconds matches one fixed step, so the distance covered between the two checks
  // is known.
  eng.Step(0.02f);
  Vec2 before = body->transform()->position();
  float rotBefore = body->transform()->rotation();
  body->transform()->SetParent(b->transform());
  eng.Step(0.02f);
  // One step at 1 unit per second moves the body 0.02 along world x. The new parent's turn of -45
  // degrees must not bend that path.
  ExpectNear(body->transform()->position(), before + Vec2{0.02f, 0}, 1e-4f);
  EXPECT_NEAR(body->transform()->rotation(), rotBefore, 1e-3f);
  ExpectNear(rb->velocity(), {1, 0}, 1e-5f);
  EXPECT_EQ(body->transform()->parent(), b->transform());
}

TEST_F(BodyPose, MovingTheTransformTeleportsADynamicBody) {
  world().SetGravity({0, 0});
  GameObject* o = Object("O", {0, 0});
  auto* rb = o->AddComponent<Rigidbody2D>();
  o->AddComponent<CircleCollider2D>();
  eng.Step(0.02f);
  // With gravity off and no velocity, the transform is the only source of movement. The next step
  // must take this pose into the body instead of writing the old one back.
  o->transform()->SetPosition({7, -3});
  o->transform()->SetRotation(30);
  eng.Step(0.02f);
  ExpectNear(rb->position(), {7, -3}, 1e-5f);
  EXPECT_NEAR(rb->rotation(), 30, 1e-4f);
}

TEST_F(BodyPose, InactiveObjectLeavesTheSimulationAndComesBack) {
  GameObject* o = Object("O", {0, 10});
  auto* rb = o->AddComponent<Rigidbody2D>();
  o->AddComponent<CircleCollider2D>();
  Seconds(0.5f);
  float y = o->transform()->position().y;
  EXPECT_LT(y, 10);
  o->SetActive(false);
  EXPECT_FALSE(rb->IsSimulating());
  Seconds(0.5f);
  // The comparison is exact on purpose: with the object inactive, nothing may write to the
  // transform.
  EXPECT_EQ(o->transform()->position().y, y);
  o->SetActive(true);
  EXPECT_TRUE(rb->IsSimulating());
  Seconds(0.2f);
  EXPECT_LT(o->transform()->position().y, y);

  // Switching off simulation alone freezes the pose in the same way while the object stays active.
  rb->SetSimulated(false);
  float y2 = o->transform()->position().y;
  Seconds(0.3f);
  EXPECT_EQ(o->transform()->position().y, y2);
}

TEST_F(BodyPose, BodyIsDestroyedWithItsComponentAndColliderTurnsStatic) {
  GameObject* o = Object("O", {0, 10});
  auto* rb = o->AddComponent<Rigidbody2D>();
  auto* col = o->AddComponent<BoxCollider2D>();
  EXPECT_EQ(col->attachedRigidbody(), rb);
  // The rigidbody and the collider on one object share a single simulation body.
  EXPECT_EQ(world().simulationBodyCount(), 1);
  Destroy(rb);
  Frames(1);
  EXPECT_TRUE(world().rigidbodies().empty());
  // The collider outlives its rigidbody: it has no owner any more but stays in the simulation,
  // where it no longer falls.
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  EXPECT_TRUE(col->IsInSimulation());
  float y = o->transform()->position().y;
  Seconds(0.5f);
  EXPECT_EQ(o->transform()->position().y, y);  // static now
  Destroy(o);
  Frames(1);
  EXPECT_EQ(world().simulationBodyCount(), 0);
  EXPECT_TRUE(world().colliders().empty());
}

TEST_F(BodyPose, BodyAddedAfterItsColliderAdoptsIt) {
  GameObject* o = Object("O", {0, 10});
  auto* col = o->AddComponent<CircleCollider2D>();
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  auto* rb = o->AddComponent<Rigidbody2D>();
  EXPECT_EQ(col->attachedRigidbody(), rb);
  // The collider had a static body of its own before. Adopting it must replace that body, so the
  // count is 1 and not 2.
  EXPECT_EQ(world().simulationBodyCount(), 1);
  Seconds(0.5f);
  EXPECT_LT(o->transform()->position().y, 9);
}

// The build step is a plain function pointer, so the lambdas below can't capture anything.
struct MassCase {
  const char* name;
  float expected;
  void (*build)(GameObject*);
};

class Mass : public BodyPose, public ::testing::WithParamInterface<MassCase> {};

TEST_P(Mass, ComesFromColliderDensityAndScale) {
  GameObject* o = Object("O", {0, 0});
  // The body comes first and the colliders follow, so the mass has to be updated as shapes are
  // added, changed or disabled.
  auto* rb = o->AddComponent<Rigidbody2D>();
  GetParam().build(o);
  EXPECT_NEAR(rb->mass(), GetParam().expected, 1e-3f);
}

// The expected mass is the sum of area times density over the enabled colliders. The first case
// gives 1 * 2 * 3 = 6, and the circle gives pi * 1 * 1 * 2.
INSTANTIATE_TEST_SUITE_P(
    Physics, Mass,
    ::testing::Values(
        MassCase{"Box1x2Density3", 6, [](GameObject* o) {
                   o->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({1, 2}); c.SetDensity(3); });
                 }},
        MassCase{"CircleRadius1Density2", 2 * 3.14159265f, [](GameObject* o) {
                   o->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(1); c.SetDensity(2); });
                 }},
        MassCase{"HalfScaleBox", 0.25f, [](GameObject* o) {
                   // A default box is 1 x 1 with density 1. Scaled by half on both axes it covers
                   // 0.25, so scale counts once per axis.
                   o->transform()->SetLocalScale({0.5f, 0.5f});
                   o->AddComponent<BoxCollider2D>();
                 }},
        MassCase{"TwoBoxes", 3, [](GameObject* o) {
                   o->AddComponent<BoxCollider2D>();
                   // The areas 1 and 2 add up to 3; the offset moves the centre of mass but not
                   // the mass.
                   o->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({1, 2}); c.SetOffset({0, 3}); });
                 }},
        MassCase{"DensityChangedLater", 4, [](GameObject* o) { o->AddComponent<BoxCollider2D>()->SetDensity(4); }},
        MassCase{"DisabledColliderWeighsNothing", 2, [](GameObject* o) {
                   o->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetDensity(2); });
                   // Only the first box counts, for 1 * 2 = 2. Including the disabled one would
                   // give 7.
                   o->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetDensity(5); })->SetEnabled(false);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyPose, ImpulseAndTorqueChangeMotionInWorldUnits) {
  world().SetGravity({0, 0});
  GameObject* o = Object("O", {0, 0});
  o->transform()->SetLocalRotation(90);  // world-space impulse: the object's own turn does not matter
  auto* rb = o->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetAngularDrag(0); });
  o->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({1, 2}); });  // mass 2
  // An impulse changes velocity at once by impulse over mass: 4 / 2 = 2 units per second, before
  // any step has run.
  rb->AddForce({0, 4}, ForceMode2D::Impulse);
  ExpectNear(rb->velocity(), {0, 2}, 1e-5f);
  // Fifty steps of 0.02 make one second, so the body moves 2 units.
  for (int i = 0; i < 50; ++i) eng.Step(0.02f);
  ExpectNear(o->transform()->position(), {0, 2}, 1e-3f);

  // Inertia of a 1 x 2 box of mass 2 about its centre: m (w^2 + h^2) / 12.
  float inertia = 2.0f * (1 + 4) / 12.0f;
  // Inertia is 10 / 12, about 0.833. Multiplying it by 90 degrees in radians gives the impulse for
  // a spin of 90 degrees per second, so the torque is in radians while the reported speed is in
  // degrees.
  rb->AddTorque(inertia * kDeg2Rad * 90, ForceMode2D::Impulse);
  EXPECT_NEAR(rb->angularVelocity(), 90, 1e-3f);

  // A frozen body ignores spin.
  rb->SetFreezeRotation(true);
  // Freezing also clears the spin already there, and a later attempt to set one has no effect.
  EXPECT_EQ(rb->angularVelocity(), 0);
  rb->SetAngularVelocity(120);
  EXPECT_EQ(rb->angularVelocity(), 0);
}

TEST_F(BodyPose, ForcesOnAnInactiveBodyAreIgnored) {
  GameObject* o = Object("O", {0, 0});
  o->SetActive(false);
  auto* rb = o->AddComponent<Rigidbody2D>();
  // The impulse must be dropped rather than kept until activation. With gravity off, any velocity
  // seen later could only have come from it.
  rb->AddForce({0, 100}, ForceMode2D::Impulse);
  EXPECT_FALSE(rb->IsSimulating());
  world().SetGravity({0, 0});
  o->SetActive(true);
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));
}

// The expected count is the whole number of 0.02 second steps that fit into frames / 60 *
// timeScale.
struct StepCase {
  const char* name;
  float timeScale;
  int frames;
  int64_t steps;
};

class FixedStep : public BodyPose, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStep, AccumulatesScaledFrameTime) {
  world();  // the world exists before the frames run
  Time::SetTimeScale(GetParam().timeScale);
  Frames(GetParam().frames);
  EXPECT_EQ(world().stepCount(), GetParam().steps);
}

// Two frames last about 0.033 seconds, enough for one step with about 0.013 left over. One second
// holds 50 steps, so double speed gives 100, half speed 25 and a paused clock none.
INSTANTIATE_TEST_SUITE_P(Physics, FixedStep,
                         ::testing::Values(StepCase{"OneSecondAt60Fps", 1, 60, 50},
                                           StepCase{"TwoFrames", 1, 2, 1},
                                           StepCase{"Paused", 0, 60, 0},
                                           StepCase{"DoubleSpeed", 2, 60, 100},
                                           StepCase{"HalfSpeed", 0.5f, 60, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's knife: flies up, lands in a turning wheel, becomes a kinematic child and turns with it.
struct StickOnHit : Component {
  int hits = 0;
  void OnCollisionEnter2D(const Collision2D& c) override {
    // The counter goes up before the tag is checked, so only the very first contact can make the
    // knife stick. Later contacts are still counted, which lets the test notice them.
    if (++hits > 1 || c.gameObject->tag() != "Wood") return;
    auto* rb = gameObject()->GetComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    // A kinematic body keeps moving at whatever velocity it has, so the flight speed and spin must
    // be cleared or the knife would drift away from the wheel.
    rb->SetVelocity({0, 0});
    rb->SetAngularVelocity(0);
    transform()->SetParent(c.gameObject->transform());
  }
};

TEST_F(BodyPose, ThrownKnifeSticksInTheWheelAndTurnsWithIt) {
  world().SetGravity({0, 0});
  GameObject* wheel = Object("Wheel", {0, 4});
  wheel->SetTag("Wood");
  wheel->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(1.5f); });
  GameObject* knife = Object("Knife", {0, 0});
  auto* rb = knife->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetBodyType(RigidbodyType2D::Kinematic); });
  knife->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.2f, 1}); });
  auto* stick = knife->AddComponent<StickOnHit>();
  Frames(2);
  // The knife has to be dynamic before the impulse, since a kinematic body does not respond to
  // one.
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  // Scaling by mass gives a launch speed of 20 units per second whatever the knife weighs. The tip
  // starts at y = 0.5 and the rim is at 2.5, so it arrives after about 0.1 seconds.
  rb->AddForce({0, 20 * rb->mass()}, ForceMode2D::Impulse);
  Seconds(0.5f);
  ASSERT_EQ(stick->hits, 1);
  EXPECT_EQ(knife->transform()->parent(), wheel->transform());
  Vec2 landed = knife->transform()->position();
  EXPECT_NEAR(landed.x, 0, 1e-3f);
  // A centre at y = 2 plus half the length of 1 puts the tip at 2.5, which is 4 - 1.5. The wide
  // tolerance allows for the contact being found at a step and not at the exact touch.
  EXPECT_NEAR(landed.y, 2, 0.1f);  // knife tip at the rim, 1.5 below the centre

  Tweens::RotateZ(wheel->transform(), 180, 1)->SetEase(Ease::Linear);
  Seconds(1.2f);
  // Turning along with the wheel must not raise another enter event.
  EXPECT_EQ(stick->hits, 1);
  // Half a turn about the centre puts the knife above the wheel, upside down.
  Vec2 turned = knife->transform()->position();
  EXPECT_NEAR(turned.x, 0, 1e-3f);
  // Half a turn mirrors the height about the wheel's centre at y = 4, giving 2 * 4 - landed.y: a
  // landing at 2 ends up at 6.
  EXPECT_NEAR(turned.y, 8 - landed.y, 1e-3f);
  EXPECT_NEAR(rb->rotation(), 180, 1e-2f);
  ExpectNear(rb->position(), turned, 1e-3f);
}

}  // namespace
}  // namespace bd::engine::test
