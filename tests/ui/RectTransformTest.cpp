/*
 * Checks how anchors, pivot, size delta and anchored position turn into a rectangle, and how they
 * are read back after edges, parent or transform change. Each test hangs children on one fixed
 * parent and compares their world corners, which equal parent coordinates while that parent sits
 * unscaled at the origin. No canvas, layout pass or frame step is involved: every getter has to be
 * right straight after the setter before it.
 */
#include <gtest/gtest.h>

#include "EngineUiFixture.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine::uitest {
namespace {

// A parent 1000 x 600 with its pivot in the middle, at the world origin, unscaled.
class RectTransformTest : public ::testing::Test {
 protected:
  RectTransformTest() {
    GameObject* p = scene().CreateObject("parent");
    // This object has no parent rectangle, so its size delta is its full size.
    parent = p->AddComponent<RectTransform>([](RectTransform& rt) { rt.SetSizeDelta({1000, 600}); });
  }
  Scene& scene() { return *eng.Scenes().ActiveScene(); }
  RectTransform* Child(const std::string& name = "child") {
    return scene().CreateObject(name, parent->transform())->AddComponent<RectTransform>();
  }
  // The child's rectangle in the parent's space (the parent sits at the origin).
  static Rect WorldRect(const RectTransform& rt) {
    // Only the minimum and maximum corners are used, which describes the rectangle fully as long
    // as nothing is rotated.
    Vec2 c[4];
    rt.GetWorldCorners(c);
    return Rect::MinMax(c[0], c[2]);
  }
  Engine eng;
  RectTransform* parent = nullptr;
};

struct AnchorCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
  Rect expected;  // in the parent's space (parent spans -500..500 x -300..300)
  Vec2 offsetMin, offsetMax;
};

// The size is the anchor span times the parent size plus the size delta, and the anchored position
// places the pivot relative to the anchors. For the row with margins: 1000 - 50 = 950 wide, and
// the centre at -5 puts the left edge at -5 - 475 = -480. Its offsets are the edges measured from
// the anchors: left -5 + 25 = 20, right -5 - 25 = -30.
TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
  const AnchorCase cases[] = {
      {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {-100, -50, 200, 100}, {-100, -50}, {100, 50}},
      {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {200, 100}, {-70, -70, 200, 100}, {-70, -70}, {130, 30}},
      {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {-490, 240, 100, 50}, {10, -60}, {110, -10}},
      {"bottom-right corner, pivot centre", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-60, 40}, {100, 40}, {390, -280, 100, 40}, {-110, 20}, {-10, 60}},
      {"stretch all, zero offsets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-500, -300, 1000, 600}, {0, 0}, {0, 0}},
      {"stretch, margins l20 b35 r30 t25", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-5, 5}, {-50, -60}, {-480, -265, 950, 540}, {20, 35}, {-30, -25}},
      {"top strip, pivot top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-48, 150}, {-476, 126, 952, 150}, {24, -174}, {-24, -24}},
      {"left half", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {-500, -300, 500, 600}, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* rt = Child(c.name);
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetSizeDelta(c.sizeDelta);
    rt->SetAnchoredPosition(c.anchored);
    Rect r = WorldRect(*rt);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3);
    EXPECT_NEAR(r.width, c.expected.width, 1e-3);
    EXPECT_NEAR(r.height, c.expected.height, 1e-3);
    EXPECT_NEAR(rt->offsetMin().x, c.offsetMin.x, 1e-3);
    EXPECT_NEAR(rt->offsetMin().y, c.offsetMin.y, 1e-3);
    EXPECT_NEAR(rt->offsetMax().x, c.offsetMax.x, 1e-3);
    EXPECT_NEAR(rt->offsetMax().y, c.offsetMax.y, 1e-3);
    EXPECT_NEAR(rt->rect().width, c.expected.width, 1e-3);
  }
}

TEST_F(RectTransformTest, OffsetsSetTheEdgesAndKeepTheOtherSide) {
  RectTransform* rt = Child();
  // Top and bottom come in that order, so the lower edge is -300 + 40 = -260 and the height 600 -
  // 30 - 40 = 530.
  rt->SetStretch({10, 20, 30, 40});  // left, right, top, bottom
  EXPECT_EQ(WorldRect(*rt), Rect(-490, -260, 970, 530));
  // Size and position both have to change for this: the right edge stays at 480 and the top at
  // 270, which leaves 480 + 400 = 880 by 270 + 300 = 570.
  rt->SetOffsetMin({100, 0});
  EXPECT_EQ(WorldRect(*rt), Rect(-400, -300, 880, 570));  // the right and top edges stayed
  rt->SetOffsetMax({0, 0});
  EXPECT_EQ(WorldRect(*rt), Rect(-400, -300, 900, 600));
}

TEST_F(RectTransformTest, AnchoredChildFollowsItsCornerWhenTheParentResizes) {
  RectTransform* rt = Child();
  // The pivot goes to the same corner as the anchor: the child's top right lies 20 inside the
  // parent's at 480, so its left edge is 480 - 100 = 380.
  rt->SetAnchoredRect({1, 1}, {-20, -20}, {100, 100});
  EXPECT_EQ(WorldRect(*rt), Rect(380, 180, 100, 100));
  parent->SetSizeDelta({2000, 1000});
  // The corner moved from (500, 300) to (1000, 500), and the child went with it by the same
  // amount.
  EXPECT_EQ(WorldRect(*rt), Rect(880, 380, 100, 100));
  EXPECT_EQ(rt->anchoredPosition(), Vec2(-20, -20));
}

TEST_F(RectTransformTest, ParentPivotChangeKeepsChildAnchoredPosition) {
  RectTransform* rt = Child();
  rt->SetAnchoredRect({0, 0}, {0, 0}, {10, 10});
  // The parent's lower left corner moves from (-500, -300) to its own origin; the child, anchored
  // there at zero offset, has to move along.
  parent->SetPivot({0, 0});  // the parent's rectangle now starts at its origin
  EXPECT_EQ(WorldRect(*rt), Rect(0, 0, 10, 10));
}

TEST_F(RectTransformTest, MovingTheTransformShowsAsAnchoredPosition) {
  RectTransform* rt = Child();
  rt->SetAnchoredRect({0, 1}, {50, -50}, {100, 100});
  rt->transform()->Translate({25, -5});
  // The transform and the anchored position are two views of one place, so the move is added: 50 +
  // 25 and -50 - 5.
  EXPECT_EQ(rt->anchoredPosition(), Vec2(75, -55));
  rt->transform()->SetPosition({0, 0});
  // The anchor is the parent's top left corner, (-500, 300); seen from there the world origin is
  // at (500, -300).
  EXPECT_EQ(rt->anchoredPosition(), Vec2(500, -300));
}

TEST_F(RectTransformTest, DesignerValuesSetBeforeCreationApply) {
  RectTransform* rt = scene().CreateObject("c", parent->transform())->AddComponent<RectTransform>([](RectTransform& r) {
    r.SetAnchors({1, 0}, {1, 0});
    r.SetPivot({1, 0});
    r.SetSizeDelta({40, 30});
    r.SetAnchoredPosition({-5, 5});
  });
  // Anchor and pivot are both the lower right corner, so the right edge is 500 - 5 = 495 and the
  // left one 495 - 40 = 455.
  EXPECT_EQ(WorldRect(*rt), Rect(455, -295, 40, 30));
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldPlace) {
  RectTransform* a = Child("a");
  a->SetAnchoredRect({0, 0}, {100, 100}, {300, 300});
  RectTransform* b = Child("b");
  b->SetAnchoredRect({0.5f, 0.5f}, {50, 0}, {20, 20});
  Rect before = WorldRect(*b);
  // The second argument asks to keep the world place, so the anchored position has to be worked
  // out again for the new parent.
  b->transform()->SetParent(a->transform(), true);
  // a spans (-400, -200) to (-100, 100), so its centre is (-250, -50), and b at (50, 0) is (300,
  // 50) away from it.
  EXPECT_EQ(WorldRect(*b), before);
  // Now anchored in a: its centre is a's centre plus the offset between them.
  EXPECT_EQ(b->anchoredPosition(), Vec2(50 - (-500 + 100 + 150), 0 - (-300 + 100 + 150)));
}

TEST_F(RectTransformTest, RectHasNoParentSizeAtTheRoot) {
  GameObject* o = scene().CreateObject("root");
  RectTransform* rt = o->AddComponent<RectTransform>([](RectTransform& r) {
    r.SetAnchors({0, 0}, {1, 1});
    r.SetSizeDelta({64, 32});
  });
  // The stretched anchors have nothing to span here, so the size delta alone gives 64 by 32, set
  // around the centred pivot.
  EXPECT_EQ(rt->rect(), Rect(-32, -16, 64, 32));
}

}  // namespace
}  // namespace bd::engine::uitest
