#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "ui/UIDragComp.h"

namespace bd::test {
namespace {

using engine::GameObject;
using engine::Vec2;

// Screen 540 wide: a quarter is 135, half is 270. Five items 200 apart in a holder, the middle
// one on the centre mark at x = 270.
class UIDragCompTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    engine::Scene& s = Scene();
    GameObject* centre = s.CreateObject("center");
    centre->transform()->SetPosition({270, 500});
    GameObject* holder = s.CreateObject("contant");
    holder->transform()->SetPosition({270, 500});
    std::vector<GameObject*> items;
    for (int i = 0; i < 5; ++i) {
      GameObject* item = s.CreateObject("item" + std::to_string(i), holder->transform());
      item->transform()->SetLocalPosition({-400.0f + 200.0f * i, 0});
      items.push_back(item);
    }
    // Out of the considered range: never leftmost or rightmost.
    GameObject* parked = s.CreateObject("parked", holder->transform());
    parked->transform()->SetLocalPosition({-20000, 0});
    items.push_back(parked);
    drag = s.CreateObject("drag")->AddComponent<UIDragComp>([&](UIDragComp& d) {
      d.contant = holder;
      d.center = centre;
      d.objs = items;
    });
    this->items = items;
  }
  float X(int i) const { return items[i]->transform()->position().x; }
  UIDragComp* drag = nullptr;
  std::vector<GameObject*> items;
};

TEST_F(UIDragCompTest, FindsTheEndsAndTheCentredItemAtCreation) {
  EXPECT_EQ(drag->leftTrans, items[0]);
  EXPECT_EQ(drag->rightTrans, items[4]);
  EXPECT_EQ(drag->select(), items[2]);
  EXPECT_EQ(drag->selcetIndex(), 2);
  EXPECT_EQ(drag->objCount(), 6);
}

TEST_F(UIDragCompTest, DragMovesTheHolderAndSelectsTheNearestItem) {
  engine::PointerEventData e;
  e.delta = {-150, 12};  // only the horizontal part counts
  drag->OnDrag(e);
  EXPECT_FLOAT_EQ(X(2), 120);
  EXPECT_FLOAT_EQ(items[2]->transform()->position().y, 500);
  EXPECT_EQ(drag->selcetIndex(), 3);  // at 320, 50 from the centre
  // Scale: 1 at the centre, down to 0.65 half a screen away.
  EXPECT_FLOAT_EQ(items[3]->transform()->localScale().x, 1 - 0.35f * (50.0f / 270.0f));
  EXPECT_FLOAT_EQ(items[0]->transform()->localScale().x, 0.65f);
}

TEST_F(UIDragCompTest, DragStopsAQuarterScreenPastTheCentreEitherWay) {
  drag->DragBy(5000);
  EXPECT_FLOAT_EQ(X(0), 270 + 135);
  EXPECT_EQ(drag->selcetIndex(), 0);
  drag->DragBy(-9000);
  EXPECT_FLOAT_EQ(X(4), 270 - 135);
  EXPECT_EQ(drag->selcetIndex(), 4);
}

TEST_F(UIDragCompTest, NothingIsSelectedWhenEveryItemIsFarAway) {
  drag->center->transform()->SetPosition({270, 5000});
  drag->DragBy(1);
  EXPECT_EQ(drag->select(), nullptr);
  EXPECT_EQ(drag->selcetIndex(), -1);
}

}  // namespace
}  // namespace bd::test
