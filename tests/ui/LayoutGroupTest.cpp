/*
 * Builds small hierarchies of rectangles under a vertical or horizontal layout group, forces a
 * layout pass and compares the places and sizes the children end up with. Layout setters take
 * effect on the rectangles only through that pass, so each change is followed by
 * Canvas::ForceUpdateCanvases before anything is read. Expected rectangles are in the group's own
 * space, which keeps the canvas scale and the group's place on screen out of the numbers.
 */
#include <gtest/gtest.h>

#include "EngineUiFixture.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace bd::engine::uitest {
namespace {

class LayoutGroupTest : public EngineUiFixture {
 protected:
  // Child rectangle in the group's space (the group's pivot at its centre).
  Rect RectIn(RectTransform* group, RectTransform* child) {
    // Corners 0 and 2 are diagonal opposites, the minimum and the maximum, so two points are
    // enough to rebuild the rectangle.
    Vec2 c[4];
    child->GetWorldCorners(c);
    Vec2 a = group->transform()->InverseTransformPoint(c[0]), b = group->transform()->InverseTransformPoint(c[2]);
    return Rect::MinMax(a, b);
  }
};

TEST_F(LayoutGroupTest, ColumnStacksChildrenFromTheTopWithPaddingAndSpacing) {
  RectTransform* g = UIFactory::CreateRect(root(), "column", {400, 600});
  auto* layout = g->gameObject()->AddComponent<VerticalLayoutGroup>([](VerticalLayoutGroup& v) {
    // The order is left, right, top, bottom, as the preferred sizes checked below show.
    v.SetPadding({10, 20, 30, 40});
    v.SetSpacing(5);
  });
  RectTransform* a = UIFactory::CreateRect(g->transform(), "a", {100, 50});
  RectTransform* b = UIFactory::CreateRect(g->transform(), "b", {200, 70});
  RectTransform* hidden = UIFactory::CreateRect(g->transform(), "hidden", {100, 100});
  // An inactive child takes neither height nor a gap: c ends up one spacing of 5 below b (145 - 5
  // - 10 = 130), although hidden stands between them in sibling order.
  hidden->gameObject()->SetActive(false);
  RectTransform* c = UIFactory::CreateRect(g->transform(), "c", {50, 10});
  Canvas::ForceUpdateCanvases();
  // Top of the group is at y = 300; left edge at x = -200.
  EXPECT_EQ(RectIn(g, a), Rect(-190, 220, 100, 50));
  EXPECT_EQ(RectIn(g, b), Rect(-190, 145, 200, 70));
  EXPECT_EQ(RectIn(g, c), Rect(-190, 130, 50, 10));
  EXPECT_FLOAT_EQ(layout->PreferredHeight(), 30 + 50 + 5 + 70 + 5 + 10 + 40);
  EXPECT_FLOAT_EQ(layout->PreferredWidth(), 10 + 200 + 20);

  // Centred children, stretched across.
  layout->SetChildAlignment(TextAnchor::UpperCenter);
  Canvas::ForceUpdateCanvases();
  // The padding leaves x from -190 to 180, whose middle is -5; a is 100 wide and so starts at -55.
  EXPECT_EQ(RectIn(g, a), Rect(-55, 220, 100, 50));
  layout->SetControlChildWidth(true);
  Canvas::ForceUpdateCanvases();
  // With the width controlled, b gets the whole inner width, 400 - 10 - 20 = 370, in place of its
  // own 200.
  EXPECT_EQ(RectIn(g, b), Rect(-190, 145, 370, 70));
}

TEST_F(LayoutGroupTest, RowPlacesChildrenLeftToRightAndAlignsTheBlock) {
  RectTransform* g = UIFactory::CreateRect(root(), "row", {500, 100});
  auto* layout = g->gameObject()->AddComponent<HorizontalLayoutGroup>([](HorizontalLayoutGroup& h) {
    h.SetSpacing(10);
    h.SetChildAlignment(TextAnchor::MiddleCenter);
  });
  RectTransform* a = UIFactory::CreateRect(g->transform(), "a", {100, 40});
  RectTransform* b = UIFactory::CreateRect(g->transform(), "b", {100, 60});
  Canvas::ForceUpdateCanvases();
  // 210 wide block centred in 500: starts at -105.
  EXPECT_EQ(RectIn(g, a), Rect(-105, -20, 100, 40));
  // Across the row each child is centred by its own height, so b starts at y = -30 and a at -20.
  EXPECT_EQ(RectIn(g, b), Rect(5, -30, 100, 60));
  EXPECT_FLOAT_EQ(layout->PreferredWidth(), 210);
}

TEST_F(LayoutGroupTest, FitterSizesToPreferredSizesAndLayoutElements) {
  RectTransform* g = UIFactory::CreateRect(root(), "column", {400, 10});
  g->gameObject()->AddComponent<VerticalLayoutGroup>([](VerticalLayoutGroup& v) {
    // Heights are now taken from preferred sizes, which is why a ends at its element's 80 and not
    // at the 50 it was created with.
    v.SetControlChildHeight(true);
    v.SetSpacing(10);
  });
  g->gameObject()->AddComponent<ContentSizeFitter>();
  RectTransform* a = UIFactory::CreateRect(g->transform(), "a", {100, 50});
  a->gameObject()->AddComponent<LayoutElement>([](LayoutElement& e) { e.SetPreferredHeight(80); });
  RectTransform* skipped = UIFactory::CreateRect(g->transform(), "skipped", {100, 500});
  skipped->gameObject()->AddComponent<LayoutElement>([](LayoutElement& e) { e.SetIgnoreLayout(true); });
  Text* t = UIFactory::CreateText(g->transform(), "t", "one\ntwo", 40, Color(1, 1, 1, 1), TextAnchor::UpperLeft, false, {400, 10});
  Canvas::ForceUpdateCanvases();
  float textH = t->preferredHeight();
  EXPECT_GT(textH, 80);  // two lines of 40
  EXPECT_FLOAT_EQ(a->rect().height, 80);
  // One gap only: the ignored child adds neither its 500 nor a second spacing, and keeps its own
  // size.
  EXPECT_FLOAT_EQ(g->rect().height, 80 + 10 + textH);
  EXPECT_FLOAT_EQ(skipped->rect().height, 500);
}

}  // namespace
}  // namespace bd::engine::uitest
