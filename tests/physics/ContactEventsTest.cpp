/*
 * Drops a box onto a still circle and checks which begin events reach the recorders on both
 * objects, and where the box ends up. Tests first set up their objects, with Build or by hand,
 * then step the engine for a set time and read the recorders, the counters or the box's height.
 * Later cases destroy things during delivery, put the collider on a child object, and resize the
 * ground under a resting box.
 */
#include "physics/PhysicsTestSupport.h"

namespace bd::engine::test {
namespace {

// A box dropped from 3 units onto a wheel-like circle of radius 1 at the origin.
class FallingBox : public PhysicsFixture {
 protected:
  // Must run before a test reads the members below, which stay null until then. The wheel gets no
  // Rigidbody2D, which makes it the static side of the pair.
  void Build(bool wheelIsTrigger) {
    wheel = Object("Wheel", {0, 0});
    wheelCollider = wheel->AddComponent<CircleCollider2D>([&](CircleCollider2D& c) {
      c.SetRadius(1);
      c.SetIsTrigger(wheelIsTrigger);
    });
    wheelRec = wheel->AddComponent<ContactRecorder>();
    box = Object("Box", {0, 3});
    rb = box->AddComponent<Rigidbody2D>();
    // Half its height is 0.25, so its lower edge starts at 2.75, 1.75 units above the wheel's top
    // at 1.
    boxCollider = box->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.5f, 0.5f}); });
    boxRec = box->AddComponent<ContactRecorder>();
  }

  GameObject *wheel = nullptr, *box = nullptr;
  CircleCollider2D* wheelCollider = nullptr;
  BoxCollider2D* boxCollider = nullptr;
  Rigidbody2D* rb = nullptr;
  ContactRecorder *wheelRec = nullptr, *boxRec = nullptr;
};

TEST_F(FallingBox, SolidContactBeginsOncePerPairAndStopsTheBody) {
  Build(false);
  // Falling 1.75 units takes about 0.6 s, so some 1.4 s of resting contact follow, in which a
  // repeated begin would raise the counts above 1.
  Seconds(2);
  ASSERT_EQ(boxRec->collisions.size(), 1u);
  ASSERT_EQ(wheelRec->collisions.size(), 1u);
  EXPECT_TRUE(boxRec->triggers.empty());
  EXPECT_TRUE(wheelRec->triggers.empty());

  const Collision2D& seenByBox = boxRec->collisions[0];
  // A record names the other party in collider, gameObject and rigidbody, and the receiver's own
  // parts in the fields starting with "other".
  EXPECT_EQ(seenByBox.collider, wheelCollider);
  EXPECT_EQ(seenByBox.otherCollider, boxCollider);
  EXPECT_EQ(seenByBox.gameObject, wheel);
  EXPECT_EQ(seenByBox.rigidbody, nullptr);  // the wheel is static
  EXPECT_EQ(seenByBox.otherRigidbody, rb);
  ExpectNear(seenByBox.point, {0, 1}, 0.1f);
  // The box fell about 1.75 units: impact speed sqrt(2 g h) ~ 5.9, the wheel rising towards it.
  EXPECT_NEAR(seenByBox.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.75f), 0.6f);
  EXPECT_LT(seenByBox.normal.y, -0.99f);  // from the box down towards the wheel

  const Collision2D& seenByWheel = wheelRec->collisions[0];
  EXPECT_EQ(seenByWheel.collider, boxCollider);
  EXPECT_EQ(seenByWheel.gameObject, box);
  EXPECT_EQ(seenByWheel.rigidbody, rb);
  // Seen from the wheel the sign flips: the box comes down at about 5.9, so y is about -5.9.
  EXPECT_LT(seenByWheel.relativeVelocity.y, -5);

  // Resting on top of the wheel: the circle's top at 1 plus half the box.
  EXPECT_NEAR(box->transform()->position().y, 1.25f, 0.05f);
}

TEST_F(FallingBox, TriggerBeginsOnceAndLetsTheBodyThrough) {
  Build(true);
  Seconds(2);
  ASSERT_EQ(boxRec->triggers.size(), 1u);
  ASSERT_EQ(wheelRec->triggers.size(), 1u);
  EXPECT_EQ(boxRec->triggers[0], wheelCollider);
  EXPECT_EQ(wheelRec->triggers[0], boxCollider);
  EXPECT_TRUE(boxRec->collisions.empty());
  EXPECT_TRUE(wheelRec->collisions.empty());
  // Free fall for 2 s covers about 19.6 units, so an unhindered box ends far below -5, while one
  // held by the wheel would stay near 1.25.
  EXPECT_LT(box->transform()->position().y, -5);
}

// Every way of taking one side out of the simulation silences the pair.
struct SilenceCase {
  const char* name;
  // A plain function pointer, so the lambdas can capture nothing; the objects are passed in
  // because the fixture's own pointers are protected.
  void (*silence)(FallingBox&, GameObject* wheel, GameObject* box);
};

class SilencedPair : public FallingBox, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilencedPair, RaisesNothingAndDoesNotCollide) {
  Build(false);
  GetParam().silence(*this, wheel, box);
  Seconds(2);
  EXPECT_TRUE(boxRec->collisions.empty());
  EXPECT_TRUE(wheelRec->collisions.empty());
  EXPECT_TRUE(boxRec->triggers.empty());
  EXPECT_TRUE(wheelRec->triggers.empty());
  // The case that deactivates the box itself has no fall to check.
  if (box->activeInHierarchy()) {
    EXPECT_LT(box->transform()->position().y, -5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SilencedPair,
    ::testing::Values(
        SilenceCase{"WheelColliderDisabled", [](FallingBox&, GameObject* w, GameObject*) { w->GetComponent<CircleCollider2D>()->SetEnabled(false); }},
        SilenceCase{"BoxColliderDisabled", [](FallingBox&, GameObject*, GameObject* b) { b->GetComponent<BoxCollider2D>()->SetEnabled(false); }},
        SilenceCase{"WheelObjectInactive", [](FallingBox&, GameObject* w, GameObject*) { w->SetActive(false); }},
        SilenceCase{"BoxObjectInactive", [](FallingBox&, GameObject*, GameObject* b) { b->SetActive(false); }},
        SilenceCase{"LayersIgnored", [](FallingBox& f, GameObject* w, GameObject* b) {
                      w->SetLayer(8);
                      b->SetLayer(9);
                      f.world().IgnoreLayerCollision(8, 9);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FallingBox, ColliderEnabledAgainBeforeImpactCollides) {
  Build(false);
  wheelCollider->SetEnabled(false);
  // 12 frames: the box has dropped only about 0.2 units and is still well above the wheel when the
  // collider returns.
  Seconds(0.2f);
  wheelCollider->SetEnabled(true);
  Seconds(1.5f);
  EXPECT_EQ(boxRec->collisions.size(), 1u);
  EXPECT_NEAR(box->transform()->position().y, 1.25f, 0.05f);
}

// A handler that destroys something when its object is hit.
struct DestroyOnHit : Component {
  Component* victim = nullptr;
  GameObject* victimObject = nullptr;
  int calls = 0;
  void OnCollisionEnter2D(const Collision2D&) override {
    ++calls;
    if (victim) Destroy(victim);
    if (victimObject) Destroy(victimObject);
  }
};

// Counts into a variable that outlives the component.
struct CountingRecorder : Component {
  int* count = nullptr;
  void OnCollisionEnter2D(const Collision2D&) override { ++*count; }
};

TEST_F(FallingBox, ComponentDestroyedBeforeDeliveryIsSkipped) {
  wheel = Object("Wheel", {0, 0});
  wheel->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(1); });
  box = Object("Box", {0, 3});
  box->AddComponent<Rigidbody2D>();
  box->AddComponent<BoxCollider2D>();
  // Added ahead of the counter below, because the test relies on this handler running first; the
  // other way round, lateCalls would reach 1 before the destruction.
  auto* killer = box->AddComponent<DestroyOnHit>();
  int lateCalls = 0;
  auto* late = box->AddComponent<CountingRecorder>([&](CountingRecorder& r) { r.count = &lateCalls; });
  // Taken while the component is alive: after the run the raw pointer may not be followed, but the
  // handle can still be asked.
  Handle<CountingRecorder> lateHandle = late->handle<CountingRecorder>();
  killer->victim = late;
  Seconds(2);
  EXPECT_EQ(killer->calls, 1);
  EXPECT_EQ(lateCalls, 0);
  EXPECT_FALSE(lateHandle);
}

TEST_F(FallingBox, ObjectDestroyedDuringDeliveryGetsNoMoreCallbacks) {
  wheel = Object("Wheel", {0, 0});
  wheel->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(1); });
  int wheelCalls = 0, boxLaterCalls = 0;
  wheel->AddComponent<CountingRecorder>([&](CountingRecorder& r) { r.count = &wheelCalls; });
  box = Object("Box", {0, 3});
  box->AddComponent<Rigidbody2D>();
  box->AddComponent<BoxCollider2D>();
  auto* killer = box->AddComponent<DestroyOnHit>();
  // The box destroys itself from its own handler, so afterwards only boxHandle and the local
  // counters are read, not box or killer.
  killer->victimObject = box;
  box->AddComponent<CountingRecorder>([&](CountingRecorder& r) { r.count = &boxLaterCalls; });
  Handle<GameObject> boxHandle = box->handle();
  Seconds(2);
  EXPECT_FALSE(boxHandle);
  EXPECT_EQ(boxLaterCalls, 0);
  // The other side still hears of the contact, exactly once.
  EXPECT_EQ(wheelCalls, 1);
}

TEST_F(FallingBox, ChildColliderMovesWithItsBodyAndReportsToBoth) {
  // Ground only under x = 2: a shape left at the body's origin would miss it.
  GameObject* ground = Object("Ground", {2, 0});
  ground->AddComponent<BoxCollider2D>();
  box = Object("Body", {0, 4});
  rb = box->AddComponent<Rigidbody2D>();
  auto* bodyRec = box->AddComponent<ContactRecorder>();
  GameObject* tip = scene().CreateObject("Tip", box->transform());
  tip->transform()->SetLocalPosition({2, 0});
  auto* tipCollider = tip->AddComponent<CircleCollider2D>();
  auto* tipRec = tip->AddComponent<ContactRecorder>();
  EXPECT_EQ(tipCollider->attachedRigidbody(), rb);
  // The support is 2 units to the side of the body's origin; without turning, body and tip stay
  // level and both can be checked for a height of 1.
  rb->SetFreezeRotation(true);
  Seconds(2);
  ASSERT_EQ(tipRec->collisions.size(), 1u);
  ASSERT_EQ(bodyRec->collisions.size(), 1u);
  EXPECT_EQ(bodyRec->collisions[0].otherCollider, tipCollider);
  // Resting: ground top at 0.5, circle radius 0.5.
  EXPECT_NEAR(tip->transform()->position().y, 1.0f, 0.05f);
  EXPECT_NEAR(box->transform()->position().y, 1.0f, 0.05f);
}

TEST_F(FallingBox, GrowingStaticShapeKeepsTheContactWithoutANewBegin) {
  GameObject* ground = Object("Ground", {0, 0});
  ground->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({4, 1}); });
  box = Object("Box", {0, 1.5f});
  box->AddComponent<Rigidbody2D>();
  box->AddComponent<BoxCollider2D>();
  boxRec = box->AddComponent<ContactRecorder>();
  Seconds(1);
  ASSERT_EQ(boxRec->collisions.size(), 1u);
  for (int i = 1; i <= 20; ++i) {
    // Each round lifts the ground's top by 0.025, from 0.5 to 1 over 20 rounds, and the two frames
    // let the box follow before the next.
    ground->transform()->SetLocalScale({1, 1 + 0.05f * static_cast<float>(i)});
    Frames(2);
  }
  Seconds(0.5f);
  EXPECT_EQ(boxRec->collisions.size(), 1u);
  // Ground now 2 units high: its top at 1, the box resting on it.
  EXPECT_NEAR(box->transform()->position().y, 1.5f, 0.05f);
}

}  // namespace
}  // namespace bd::engine::test
