/*
 * Checks how a transform's world pose is built from local values up its parent chain, and what
 * reparenting, sibling order, path lookup and component walks do to a small tree. Each test builds
 * its own engine and objects in the active scene, changes a parent or the tree, then reads the
 * result back, often through the lowest child. Poses are mostly compared within a tolerance, but
 * one test compares the bits of the floats, since there even the sign of a zero counts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace bd::engine;

namespace {

// The tolerance takes up the rounding of sines and cosines: the cosine of 90 degrees, for one,
// does not come out as exactly 0 in floating point.
void ExpectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(TransformTest, WorldPoseFollowsParentChain) {
  Engine e;
  Scene& s = *e.Scenes().ActiveScene();
  auto* wheel = s.CreateObject("wheel");
  wheel->transform()->SetLocalPosition({0, 2});
  auto* knife = s.CreateObject("knife", wheel->transform());
  knife->transform()->SetLocalPosition({0, -1});
  wheel->transform()->SetLocalRotation(90);
  // A point below the centre of a wheel turned by 90 degrees counter-clockwise moves to its right.
  ExpectNear(knife->transform()->position(), {1, 2});
  EXPECT_FLOAT_EQ(knife->transform()->rotation(), 90);
  // Scale is applied before the turn and the offset: (0, -1) becomes (0, -2), turns to (2, 0), and
  // with the wheel's (0, 2) gives (2, 2).
  wheel->transform()->SetLocalScale({2, 2});
  ExpectNear(knife->transform()->position(), {2, 2});
  ExpectNear(knife->transform()->InverseTransformPoint({2, 2}), {0, 0});
}

// A transform keeps its rotation's cosine and sine until the rotation changes; world positions
// must come out bit for bit as worked out afresh, through every change, a -0 and a NaN included
// (a replay compares them with the client's).
TEST(TransformTest, WorldPositionIsTheFreshTurnsBitForBit) {
  Engine e;
  Scene& s = *e.Scenes().ActiveScene();
  auto* root = s.CreateObject("root");
  auto* wheel = s.CreateObject("wheel", root->transform());
  auto* knife = s.CreateObject("knife", wheel->transform());
  root->transform()->SetLocalPosition({-0.0f, 0.5f});
  root->transform()->SetLocalRotation(30);
  knife->transform()->SetLocalPosition({-0.0f, -1});
  // Works the position out from the local values alone, with no kept sine or cosine. Each parent
  // scales, then turns, then moves the point; another order would give other values or other
  // rounding.
  const auto fresh = [&] {
    Vec2 p = knife->transform()->localPosition();
    for (const Transform* t = knife->transform()->parent(); t; t = t->parent())
      p = p.Scale(t->localScale()).Rotated(t->localRotation()) + t->localPosition();
    return p;
  };
  // Plain == would not do here: it takes +0 and -0 for equal, and a NaN for different from itself.
  const auto same = [](Vec2 a, Vec2 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
  };
  // The list has repeats, both zeros in turn, more than a full turn and a NaN followed by an
  // ordinary angle. A change check using == would miss the step from 0 to -0, and a kept NaN would
  // spoil the 45 after it.
  for (float r : {0.0f, -0.0f, 0.0f, 12.5f, 12.5f, 370.0f, -90.0f, std::nanf(""), 45.0f}) {
    wheel->transform()->SetLocalRotation(r);
    if (r == 0) root->transform()->SetLocalRotation(r);  // -0 against +0 shows in a zero's sign
    EXPECT_TRUE(same(knife->transform()->position(), fresh())) << "turned by " << r;
  }
  // The sign of a zero: the wheel and its root at -0 turn (-0, -1) to (-0, ...), at +0 to (+0, ...).
  wheel->transform()->SetLocalRotation(-0.0f);
  root->transform()->SetLocalRotation(-0.0f);
  // The offsets must be -0 in x as well: -0 + -0 stays -0, but -0 + +0 is +0 and would hide the
  // sign being tested.
  root->transform()->SetLocalPosition({-0.0f, 0});
  wheel->transform()->SetLocalPosition({-0.0f, 0});
  EXPECT_TRUE(same(knife->transform()->position(), fresh()));
  EXPECT_TRUE(std::signbit(knife->transform()->position().x));
  wheel->transform()->SetLocalRotation(0.0f);
  root->transform()->SetLocalRotation(0.0f);
  EXPECT_TRUE(same(knife->transform()->position(), fresh()));
  EXPECT_FALSE(std::signbit(knife->transform()->position().x));
}

TEST(TransformTest, ReparentKeepsWorldPose) {
  Engine e;
  Scene& s = *e.Scenes().ActiveScene();
  auto* a = s.CreateObject("a");
  a->transform()->SetLocalPosition({3, 4});
  a->transform()->SetLocalRotation(30);
  auto* b = s.CreateObject("b");
  b->transform()->SetLocalPosition({1, 1});
  b->transform()->SetLocalRotation(10);
  // By default the world pose is kept, so the local position and rotation are rewritten to suit
  // the new parent.
  b->transform()->SetParent(a->transform());
  ExpectNear(b->transform()->position(), {1, 1});
  EXPECT_NEAR(b->transform()->rotation(), 10, 1e-4f);
  b->transform()->SetParent(nullptr);
  ExpectNear(b->transform()->position(), {1, 1});
  // Without keeping the world pose, the local values stay.
  b->transform()->SetParent(a->transform(), false);
  // The world position does jump here: (1, 1) is now read in a's frame, turned by 30 degrees and
  // moved by (3, 4), which puts it near (3.37, 5.37).
  ExpectNear(b->transform()->localPosition(), {1, 1});
}

TEST(TransformTest, ChildPathsAndSiblingOrder) {
  Engine e;
  Scene& s = *e.Scenes().ActiveScene();
  auto* root = s.CreateObject("Canvas");
  auto* panel = s.CreateObject("Panel", root->transform());
  auto* btn = s.CreateObject("Button", panel->transform());
  auto* other = s.CreateObject("Other", root->transform());
  // A transform's search path starts below the transform itself, while the scene's path starts
  // with the name of the root object.
  EXPECT_EQ(root->transform()->Find("Panel/Button"), btn->transform());
  EXPECT_EQ(root->transform()->Find("Panel/Nope"), nullptr);
  EXPECT_EQ(s.Find("Canvas/Panel/Button"), btn);
  EXPECT_EQ(panel->transform()->GetSiblingIndex(), 0);
  panel->transform()->SetAsLastSibling();
  EXPECT_EQ(panel->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(root->transform()->GetChild(0), other->transform());
  // Cycles are refused.
  root->transform()->SetParent(btn->transform());
  // The button lies below the root, so accepting this parent would close a loop, and a walk up the
  // parents would never end.
  EXPECT_EQ(root->transform()->parent(), nullptr);
  // Only the panel is switched off; the button below it is hidden through its parent.
  panel->SetActive(false);
  EXPECT_EQ(s.Find("Canvas/Panel/Button"), nullptr);  // global find sees active objects only
}

struct Tag : Component {
  int id = 0;
};

TEST(TransformTest, ComponentsInChildrenWalkDepthFirstAndSkipInactiveUnlessAsked) {
  Engine e;
  Scene& s = *e.Scenes().ActiveScene();
  auto* root = s.CreateObject("root");
  auto* a = s.CreateObject("a", root->transform());
  auto* a1 = s.CreateObject("a1", a->transform());
  auto* b = s.CreateObject("b", root->transform());
  int next = 0;
  // Objects are listed in depth-first order, so a correct walk gives rising ids. a1 is listed
  // twice and carries ids 2 and 3, which shows that every matching component on one object is
  // returned.
  for (GameObject* o : {root, a, a1, a1, b}) o->AddComponent<Tag>()->id = next++;
  auto ids = [](const std::vector<Tag*>& tags) {
    std::vector<int> out;
    for (Tag* t : tags) out.push_back(t->id);
    return out;
  };
  EXPECT_EQ(ids(root->GetComponentsInChildren<Tag>()), (std::vector<int>{0, 1, 2, 3, 4}));
  a->SetActive(false);  // hides a and, through it, a1
  EXPECT_EQ(ids(root->GetComponentsInChildren<Tag>()), (std::vector<int>{0, 4}));
  EXPECT_EQ(ids(root->GetComponentsInChildren<Tag>(true)), (std::vector<int>{0, 1, 2, 3, 4}));
  // The walk includes the object it starts from. a1 is still hidden by its parent, hence the
  // `true`.
  EXPECT_EQ(ids(a1->GetComponentsInChildren<Tag>(true)), (std::vector<int>{2, 3}));
}

}  // namespace
