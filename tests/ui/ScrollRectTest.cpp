#include <gtest/gtest.h>

#include "EngineUiFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"

namespace bd::engine::uitest {
namespace {

// A list 600 x 400 (canvas units) at the canvas centre; items 100 high, 20 apart, padding 20.
class ScrollRectTest : public EngineUiFixture {
 protected:
  ScrollRectTest() { list = UIFactory::CreateScrollList(root(), "List", {600, 400}, 20); }
  void AddItems(int n) {
    for (int i = 0; i < n; ++i) Box("item", {0, 0}, {600, 100}, list->content()->transform());
    Step();
  }
  float ContentY() const { return list->content()->anchoredPosition().y; }
  void Wheel(float steps) {
    MoveTo(ScreenOf({0, 0}));
    InputEvent e{InputEvent::Type::Wheel};
    e.wheel = steps;
    Input::Feed(e);
    Step();
  }
  void Drag(float screenDy) {
    Vec2 p = ScreenOf({0, 0});
    Down(p);
    Step();
    MoveTo(p + Vec2{0, screenDy});
    Step();
    list->StopMovement();  // no coasting after the release
    Up(p + Vec2{0, screenDy});
    Step();
  }
  ScrollRect* list = nullptr;
};

TEST_F(ScrollRectTest, ContentGrowsWithItsItems) {
  AddItems(10);  // 20 + 10 * 100 + 9 * 20 + 20
  EXPECT_FLOAT_EQ(list->content()->rect().height, 1220);
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1);
}

TEST_F(ScrollRectTest, WheelScrollsAndStopsAtBothEnds) {
  AddItems(10);  // 820 units more than the viewport
  Wheel(-1);     // towards the user: the list moves up, later items show
  EXPECT_FLOAT_EQ(ContentY(), 60);
  Wheel(-100);
  EXPECT_FLOAT_EQ(ContentY(), 820);
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0);
  Wheel(3);
  EXPECT_FLOAT_EQ(ContentY(), 640);
  Wheel(100);
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

TEST_F(ScrollRectTest, DraggingIsClampedToo) {
  AddItems(10);
  Drag(-100);  // finger up 100 px = 200 canvas units
  EXPECT_FLOAT_EQ(ContentY(), 200);
  Drag(300);   // far down: back at the top, not beyond
  EXPECT_FLOAT_EQ(ContentY(), 0);
  Drag(-2000);
  EXPECT_FLOAT_EQ(ContentY(), 820);
}

TEST_F(ScrollRectTest, ShortContentStaysAtTheTop) {
  AddItems(2);
  Wheel(-5);
  EXPECT_FLOAT_EQ(ContentY(), 0);
  Drag(-150);
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

TEST_F(ScrollRectTest, NormalizedPositionMovesTheContent) {
  AddItems(10);
  list->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(ContentY(), 410);
  list->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(ContentY(), 820);
  // Items removed: the content comes back within bounds.
  for (Transform* t : list->content()->transform()->children())
    if (t->GetSiblingIndex() >= 3) Destroy(t->gameObject());
  Step();
  Step();
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

TEST_F(ScrollRectTest, FlickCoastsAndSlowsDown) {
  AddItems(30);
  Vec2 p = ScreenOf({0, 0});
  Down(p);
  Step();
  for (int i = 1; i <= 4; ++i) {
    MoveTo(p + Vec2{0, -20.0f * i});
    Step();
  }
  Up(p + Vec2{0, -80});
  Step();
  float a = ContentY();
  Step();
  float b = ContentY();
  Step();
  float c = ContentY();
  EXPECT_GT(b, a);
  EXPECT_GT(c, b);
  EXPECT_LT(c - b, b - a);
}

TEST_F(ScrollRectTest, ItemsOutsideTheViewportAreNotHit) {
  AddItems(10);
  // The fifth item lies below the viewport: a tap on it there misses it.
  auto* fifth = list->content()->transform()->GetChild(4)->gameObject()->GetComponent<RectTransform>();
  Vec2 below = ScreenOf({0, -350});
  ASSERT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*fifth, below));
  EXPECT_EQ(events->RaycastTop(below), nullptr);
  list->SetVerticalNormalizedPosition(0.5f);  // scrolled into view
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 50})), fifth->gameObject());
}

}  // namespace
}  // namespace bd::engine::uitest
