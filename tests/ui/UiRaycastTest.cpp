/*
 * Checks which element a tap position hits: order of siblings and canvases, ways of being hidden,
 * transparency, rotation and scale. The tests lay out boxes by centre and size in canvas units,
 * turn a canvas point into a screen point with ScreenOf and ask the event system for the hit. Ray
 * casts are asked right after a change, without a frame in between, while the pointer test has to
 * step after each move.
 */
#include <gtest/gtest.h>

#include <functional>

#include "EngineUiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

namespace bd::engine::uitest {
namespace {

class UiRaycastTest : public EngineUiFixture {};

TEST_F(UiRaycastTest, TopmostElementComesFirstInDrawOrder) {
  // back covers x from -200 to 200, front from -100 to 300 and child from -150 to -50. So x = 0
  // lies in back and front, and x = -130 in back and child.
  Image* back = Box("back", {0, 0}, {400, 400});
  Image* front = Box("front", {100, 0}, {400, 400});  // later sibling: drawn over back
  Image* child = Box("child", {-100, 0}, {100, 100}, back->transform());
  auto hits = events->RaycastAll(ScreenOf({0, 0}));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject, front->gameObject());
  EXPECT_EQ(hits[1].gameObject, back->gameObject());
  // The child of back is under front, but alone where front does not reach.
  EXPECT_EQ(events->RaycastTop(ScreenOf({-130, 0})), child->gameObject());
  // y = 150 is above child, which ends at 50, and still inside back, which ends at 200.
  EXPECT_EQ(events->RaycastTop(ScreenOf({-180, 150})), back->gameObject());
  // Outside everything.
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 500})), nullptr);
  // Bringing back to the front changes the answer.
  back->transform()->SetAsLastSibling();
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 0})), back->gameObject());
}

TEST_F(UiRaycastTest, HiddenInactiveAndNonTargetElementsAreNotHit) {
  struct Case {
    const char* name;
    std::function<void(Image* top)> hide;
  };
  const Case cases[] = {
      {"inactive object", [](Image* t) { t->gameObject()->SetActive(false); }},
      {"inactive parent", [](Image* t) { t->transform()->parent()->gameObject()->SetActive(false); }},
      {"disabled graphic", [](Image* t) { t->SetEnabled(false); }},
      {"not a ray-cast target", [](Image* t) { t->SetRaycastTarget(false); }},
      {"group lets taps through",
       [](Image* t) { t->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); }},
      {"group faded out", [](Image* t) { t->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0); }},
      {"clipped away by a mask",
       [](Image* t) {
         // The holder clips to its 10 x 10 rectangle far from the tap.
         t->transform()->parent()->gameObject()->AddComponent<RectMask2D>();
       }},
      {"moved off-screen", [](Image* t) { t->transform()->parent()->Translate({2000, 0}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image* under = Box("under", {0, 0}, {300, 300});
    RectTransform* holder = UIFactory::CreateRect(root(), "holder", {10, 10}, {400, 400});
    // The offset cancels the holder's position, 400 - 400 = 0, so top covers under at the centre
    // while the 10 x 10 holder stays away from the tap.
    Image* top = Box("top", {-400, -400}, {300, 300}, holder->transform());  // over "under"
    ASSERT_EQ(events->RaycastTop(ScreenOf({0, 0})), top->gameObject());
    c.hide(top);
    EXPECT_EQ(events->RaycastTop(ScreenOf({0, 0})), under->gameObject());
    Destroy(under->gameObject());
    Destroy(holder->gameObject());
    // Lets the destruction take effect, so the next case does not find this one's boxes still in
    // place.
    Step();
  }
}

TEST_F(UiRaycastTest, TransparentImagesStillBlockUnlessTheirGroupIsFaded) {
  Image* under = Box("under", {0, 0}, {300, 300});
  Image* clear = Box("clear", {0, 0}, {300, 300});
  clear->SetColor(Color(1, 1, 1, 0));  // an invisible touch area
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 0})), clear->gameObject());
  CanvasGroup* g = clear->gameObject()->AddComponent<CanvasGroup>();
  // Half faded still blocks; at a group alpha of 0 the tap goes through.
  g->SetAlpha(0.5f);
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 0})), clear->gameObject());
  g->SetAlpha(0);
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 0})), under->gameObject());
}

TEST_F(UiRaycastTest, HigherSortingCanvasIsOnTopWhateverTheCreationOrder) {
  Canvas* overlay = UIFactory::CreateCanvas(scene(), "Overlay", 10);
  Image* over = Box("over", {0, 0}, {200, 200}, overlay->transform());
  Canvas* later = UIFactory::CreateCanvas(scene(), "Later", 0);
  Box("later", {0, 0}, {200, 200}, later->transform());
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 0})), over->gameObject());
  // Now below the other canvas at order 0, whose box covers the same point.
  overlay->SetSortingOrder(-1);
  EXPECT_NE(events->RaycastTop(ScreenOf({0, 0})), over->gameObject());
}

TEST_F(UiRaycastTest, RotatedAndScaledElementsAreHitWhereTheyAreDrawn) {
  Image* bar = Box("bar", {0, 0}, {400, 40});
  // The turn swaps the sides to 40 by 400: y = 150 is within 200 of the centre, x = 150 is not
  // within 20.
  bar->transform()->SetLocalRotation(90);  // now tall and thin
  EXPECT_EQ(events->RaycastTop(ScreenOf({0, 150})), bar->gameObject());
  EXPECT_EQ(events->RaycastTop(ScreenOf({150, 0})), nullptr);
  // Scaling the bar's own y gives 40 * 5 = 200 across, so it reaches x = 100 and 80 is a hit.
  bar->transform()->SetLocalScale({1, 5});  // 200 wide across after the turn
  EXPECT_EQ(events->RaycastTop(ScreenOf({80, 0})), bar->gameObject());
}

TEST_F(UiRaycastTest, PointerOverUiFollowsThePointer) {
  Box("button", {0, 0}, {200, 200});
  MoveTo(ScreenOf({0, 0}));
  Step();
  EXPECT_TRUE(events->IsPointerOverGameObject());
  MoveTo(ScreenOf({400, 700}));
  Step();
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

}  // namespace
}  // namespace bd::engine::uitest
