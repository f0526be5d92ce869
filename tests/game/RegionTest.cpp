// The occupied arcs of a wheel: landing angles, recording, tagging, overlap, free angles, blasts
// and rim placement, on a real wheel component.
#include <gtest/gtest.h>

#include <cmath>

#include "GameWorld.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/G_Configs.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Checks the arc bookkeeping of Circle on a wheel of radius 2 living in a real engine scene. Item
// creates a child object and records its arc through InertOneRegion, which fills regionList and
// regionTag; the tests then read those two directly or query them through the overlap, free-angle,
// blast and throw checks. Arcs are whole degrees from left to right, and one that passes through
// zero has left greater than right. Blasts finish over later engine steps, so those tests step the
// engine before looking at what is left.
class RegionTest : public ::testing::Test {
 protected:
  RegionTest() {
    GameObject* obj = engine_.Scenes().ActiveScene()->CreateObject("Wheel");
    obj->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(2.0f); });
    wheel_ = obj->AddComponent<Circle>();
  }
  // An item on the wheel with a picture, recorded at `angle`.
  GameObject* Item(int angle, ItemType type = ItemType::Knife, int width = G_Configs::KnifeRegion) {
    GameObject* o = engine_.Scenes().ActiveScene()->CreateObject("Item" + std::to_string(angle), wheel_->transform());
    o->AddComponent<SpriteRenderer>();
    wheel_->InertOneRegion(angle, width, type, o);
    return o;
  }
  // Only the two edges are filled in, which is what the overlap check is given to work with; the
  // candidate is never recorded on the wheel.
  static RegionItem Candidate(int angle, int width) {
    RegionItem r;
    Circle::RegionBounds(angle, width, r.left, r.right);
    return r;
  }

  // Declared before engine_, so the stores are set up before the engine starts and outlive it on
  // the way down.
  test::TempStores stores_;
  Engine engine_;
  // Points at a component in engine_'s scene, so it is valid only as long as the engine is.
  Circle* wheel_ = nullptr;
};

// Angles grow towards negative y: (0, -1) is 90 and (0, 1) is 270. The last two cases lie about
// 0.57 degrees past an axis and give 1 and 181, so the fraction is not simply cut off.
TEST(LandingAngleTest, SpecifiedPointsAndAxes) {
  struct Case {
    Vec2 local;
    int angle;
  } cases[] = {
      {{1, 1}, 315},   {{1, -1}, 45},  {{-1, 1}, 225}, {{-1, -1}, 135},
      {{0, -1}, 90},   {{0, 1}, 270},  {{1, 0}, 0},    {{-1, 0}, 180},
      {{2, -0.02f}, 1}, {{-2, 0.02f}, 181},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Circle::LandingAngle(c.local), c.angle) << c.local.x << "," << c.local.y;
}

TEST(LandingAngleTest, AgreesWithTheDirectionAllRoundTheWheel) {
  // An item at angle a sits at (cos a, -sin a): every whole degree comes back as itself.
  for (int a = 0; a < 360; ++a) {
    double r = a * 3.14159265358979323846 / 180.0;
    Vec2 p{static_cast<float>(1.7 * std::cos(r)), static_cast<float>(-1.7 * std::sin(r))};
    int c = Circle::LandingAngle(p);
    EXPECT_GE(c, 0);
    EXPECT_LT(c, 360);
    // The difference is taken the short way round: 359 for an expected 0 gives d = 359, and
    // min(359, 1) = 1 passes.
    int d = std::abs(c - a);
    EXPECT_LE(std::min(d, 360 - d), 1) << "angle " << a << " came back as " << c;
  }
}

// The default width of 14 reaches 7 degrees to each side: 315 - 7 = 308 and 315 + 7 = 322.
TEST_F(RegionTest, KnifeAtOneOneRecordsItsArc) {
  GameObject* k = Item(Circle::LandingAngle({1, 1}));
  ASSERT_EQ(wheel_->regionList.size(), 1u);
  const RegionItem& r = wheel_->regionList[0];
  EXPECT_EQ(r.ag, 315);
  EXPECT_EQ(r.left, 308);
  EXPECT_EQ(r.right, 322);
  EXPECT_EQ(r.type, ItemType::Knife);
  EXPECT_EQ(r.itemObj.get(), k);
}

TEST_F(RegionTest, ArcThroughZeroWrapsAndTagsBothEnds) {
  Item(3);
  // The next Item sorts in front of this entry, so the reference must not be read after it.
  const RegionItem& r = wheel_->regionList[0];
  EXPECT_EQ(r.left, 356);
  EXPECT_EQ(r.right, 10);
  // Both edges are tagged as well: 3 - 7 = -4 wraps to 356, so the tags run 356 .. 359 and 0 ..
  // 10, while 355 and 11 stay free.
  for (int d : {356, 357, 359, 0, 5, 10}) EXPECT_EQ(wheel_->regionTag[d], 1) << d;
  for (int d : {355, 11, 180}) EXPECT_EQ(wheel_->regionTag[d], 0) << d;
  Item(355);  // 348 .. 2: the end of the circle
  ASSERT_EQ(wheel_->regionList.size(), 2u);
  EXPECT_EQ(wheel_->regionList.front().ag, 355) << "sorted by left edge";
  EXPECT_EQ(wheel_->regionList.front().left, 348);
  EXPECT_EQ(wheel_->regionList.front().right, 2);
  for (int d : {348, 0, 2}) EXPECT_EQ(wheel_->regionTag[d], 1) << d;
}

TEST_F(RegionTest, ListStaysSortedByLeftEdge) {
  // Recorded out of order on purpose; the left edges are 193, 13, 293 and 93, and none of the arcs
  // wraps.
  for (int a : {200, 20, 300, 100}) Item(a);
  for (size_t i = 1; i < wheel_->regionList.size(); ++i)
    EXPECT_LE(wheel_->regionList[i - 1].left, wheel_->regionList[i].left);
  EXPECT_LT(Circle::Comparer(wheel_->regionList[0], wheel_->regionList[1]), 0);
  EXPECT_EQ(Circle::Comparer(wheel_->regionList[0], wheel_->regionList[0]), 0);
}

// Sharing an edge is not an overlap, so items may sit side by side; one degree further in counts.
// The cases try this against a plain arc and a wrapping one.
TEST_F(RegionTest, OverlapWithRecordedArcs) {
  Item(125);  // 118 .. 132
  Item(3);    // 356 .. 10 (wraps)
  struct Case {
    int angle, width;
    bool overlaps;
  } cases[] = {
      {139, 14, false},  // 132 .. 146 only touches 132
      {138, 14, true},   // 131 .. 145
      {111, 14, false},  // 104 .. 118 touches
      {125, 2, true},    // inside
      {350, 14, true},   // 343 .. 357 meets the wrapping arc
      {357, 14, true},   // both wrap
      {17, 14, false},   // 10 .. 24 touches the wrapping arc's end
      {16, 14, true},    // 9 .. 23
      {200, 24, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wheel_->isAreadyInRegion(Candidate(c.angle, c.width)), c.overlaps) << c.angle << "/" << c.width;
}

TEST_F(RegionTest, FreeAngleKeepsClearOfEveryRecordedArc) {
  for (int a : {0, 60, 120, 180, 240, 300}) Item(a);
  // The loop records nothing itself, so each of the 200 calls has to find room between the same
  // six knives.
  for (int i = 0; i < 200; ++i) {
    int a = wheel_->GenerteEnableRegionItem(G_Configs::BommRegion);
    EXPECT_FALSE(wheel_->isAreadyInRegion(Candidate(a, G_Configs::BommRegion))) << a;
    EXPECT_EQ(wheel_->regionTag[a], 0) << a;
  }
}

TEST_F(RegionTest, NoFreeAngleGivesZero) {
  // Arcs 14 wide every 12 degrees leave no gap: the knife at 0 ends at 7 and the one at 12 starts
  // at 5. Zero is also an ordinary angle, so the result alone does not tell a full wheel apart.
  for (int a = 0; a < 360; a += 12) Item(a);
  EXPECT_EQ(wheel_->GenerteEnableRegionItem(G_Configs::BommRegion), 0);
}

TEST_F(RegionTest, BlastRemovesWhatOverlapsSixtyDegreesAroundTheBomb) {
  GameObject* bomb = Item(100, ItemType::Boom, G_Configs::BommRegion);
  GameObject* near = Item(125);  // 118 .. 132 overlaps 70 .. 130
  // This arc also overlaps the 118 .. 132 of the knife before it and is still recorded, as the
  // list size of 4 below shows.
  GameObject* touching = Item(137);  // 130 .. 144 only touches 130
  GameObject* far = Item(250);
  // Handles turn false once their object is destroyed. The raw pointers cannot tell, so they are
  // not used after the engine steps.
  Handle<GameObject> hBomb = bomb->handle(), hNear = near->handle(), hTouch = touching->handle(), hFar = far->handle();
  wheel_->TriggerBoom(100, 60);
  EXPECT_FALSE(near->GetComponent<SpriteRenderer>()->enabled());  // hidden at once, then faded
  // Twenty steps are a third of a second, long enough for the fade to end and the object to go.
  for (int i = 0; i < 20; ++i) engine_.Step(1 / 60.0f);
  EXPECT_FALSE(hNear);
  EXPECT_TRUE(hTouch);
  EXPECT_TRUE(hFar);
  EXPECT_TRUE(hBomb);  // the bomb's own arc is centred on the blast
  // Regions are never removed, and a later blast skips what is gone.
  EXPECT_EQ(wheel_->regionList.size(), 4u);
  wheel_->TriggerBoom(100, 60);
}

// The blast's edges are 10 - 30 = -20, which wraps to 340, and 10 + 30 = 40. The knives cover each
// side of zero, an arc that itself wraps, and one starting at 53, past the far edge.
TEST_F(RegionTest, WrappingBlastAndWrappingArcs) {
  Handle<GameObject> a = Item(350)->handle();   // 343 .. 357, inside 340 .. 359
  Handle<GameObject> b = Item(30)->handle();    // 23 .. 37, overlaps 0 .. 40
  Handle<GameObject> c = Item(2)->handle();     // 355 .. 9 wraps: both wrap
  Handle<GameObject> d = Item(60)->handle();    // 53 .. 67, clear of it
  wheel_->TriggerBoom(10, 60);  // 340 .. 40
  for (int i = 0; i < 40; ++i) engine_.Step(1 / 60.0f);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_FALSE(c);
  EXPECT_TRUE(d);
}

// True means a knife is in the way. Around 120 a width of 14 spans 113 .. 127 and meets the
// knife's 118 .. 132; around 160 it spans 153 .. 167 and meets nothing.
TEST_F(RegionTest, ThrowCheckSeesOnlyLiveKnivesAroundThePoint) {
  Item(125);
  Item(200, ItemType::Boom, G_Configs::BommRegion);
  EXPECT_TRUE(wheel_->CheckThrowLevel(120, 14));
  EXPECT_FALSE(wheel_->CheckThrowLevel(125, 14)) << "a knife centred on the point itself does not count";
  EXPECT_FALSE(wheel_->CheckThrowLevel(200, 14)) << "bombs are no knives";
  EXPECT_FALSE(wheel_->CheckThrowLevel(160, 14));
}

TEST_F(RegionTest, RimPlacementFacesTheCentre) {
  // A child of the wheel, so its local position is measured from the wheel's centre.
  GameObject* obj = engine_.Scenes().ActiveScene()->CreateObject("Thing", wheel_->transform());
  struct Case {
    float angle;
    Vec2 at;
  } cases[] = {{0, {2.5f, 0}}, {90, {0, -2.5f}}, {180, {-2.5f, 0}}, {270, {0, 2.5f}}};
  for (const Case& c : cases) {
    // The same object is placed four times, so each call must replace the earlier position and
    // turn, not add to them. The expected distance 2.5 is the wheel's radius 2 plus the 0.5 passed
    // here.
    wheel_->setPosInCircle(wheel_->gameObject(), obj, c.angle, 0.5f, 90);
    Vec2 p = obj->transform()->localPosition();
    EXPECT_NEAR(p.x, c.at.x, 1e-4f) << c.angle;
    EXPECT_NEAR(p.y, c.at.y, 1e-4f) << c.angle;
    // With offset 90 the object's up axis points at the centre.
    Vec2 up = Vec2{0, 1}.Rotated(obj->transform()->localRotation());
    Vec2 toCentre = (Vec2{} - p).Normalized();
    EXPECT_NEAR(up.x, toCentre.x, 1e-4f);
    EXPECT_NEAR(up.y, toCentre.y, 1e-4f);
    // A placed item lands back on its own angle.
    EXPECT_EQ(Circle::LandingAngle(p), static_cast<int>(c.angle));
  }
}

}  // namespace
