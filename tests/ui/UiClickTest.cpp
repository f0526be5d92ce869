#include <gtest/gtest.h>

#include "EngineUiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace bd::engine::uitest {
namespace {

class UiClickTest : public EngineUiFixture {
 protected:
  Button* MakeButton(const std::string& name, Vec2 pos, int* clicks) {
    Button* b = UIFactory::CreateButton(root(), name, name, {300, 120});
    b->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(pos);
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
};

TEST_F(UiClickTest, PressAndReleaseOnTheSameButtonClicksOnce) {
  int a = 0, b = 0;
  MakeButton("A", {0, 300}, &a);
  MakeButton("B", {0, -300}, &b);
  Step();
  Down(ScreenOf({0, 300}));
  Step();
  EXPECT_EQ(a, 0);  // not on the press
  Up(ScreenOf({20, 310}));  // still on A
  Step();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  Step();
  EXPECT_EQ(a, 1);  // nothing more later
}

TEST_F(UiClickTest, ReleasingOnAnotherElementClicksNothing) {
  int a = 0, b = 0;
  MakeButton("A", {0, 300}, &a);
  MakeButton("B", {0, -300}, &b);
  Down(ScreenOf({0, 300}));
  Step();
  Up(ScreenOf({0, -300}));
  Step();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // Pressing off every element and releasing on a button does not click it either.
  Down(ScreenOf({0, 700}));
  Step();
  Up(ScreenOf({0, -300}));
  Step();
  EXPECT_EQ(b, 0);
}

TEST_F(UiClickTest, TapOnTheLabelClicksTheButtonUnderIt) {
  int a = 0;
  Button* btn = MakeButton("A", {0, 0}, &a);
  Text* label = btn->transform()->Find("Text")->gameObject()->GetComponent<Text>();
  label->SetRaycastTarget(true);  // the label is now what the ray hits
  ASSERT_EQ(events->RaycastTop(ScreenOf({0, 0})), label->gameObject());
  Tap(ScreenOf({0, 0}));
  EXPECT_EQ(a, 1);
}

TEST_F(UiClickTest, DisabledButtonsBlockTheTapButDoNotClick) {
  int a = 0;
  Button* btn = MakeButton("A", {0, 0}, &a);
  btn->SetInteractable(false);
  Down(ScreenOf({0, 0}));
  Step();
  EXPECT_TRUE(events->IsPointerOverGameObject());  // the game must not throw a knife here
  EXPECT_FALSE(btn->isPressed());
  Up(ScreenOf({0, 0}));
  Step();
  EXPECT_EQ(a, 0);
  EXPECT_FALSE(btn->Click());
  EXPECT_EQ(a, 0);

  btn->SetInteractable(true);
  CanvasGroup* g = btn->gameObject()->AddComponent<CanvasGroup>();
  g->SetInteractable(false);
  Tap(ScreenOf({0, 0}));
  EXPECT_EQ(a, 0);
  g->SetInteractable(true);
  Tap(ScreenOf({0, 0}));
  EXPECT_EQ(a, 1);
}

TEST_F(UiClickTest, PressedButtonIsTintedUntilReleased) {
  int a = 0;
  Button* btn = MakeButton("A", {0, 0}, &a);
  Step();
  Graphic* g = btn->targetGraphic();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tint(), btn->normalColor());
  Down(ScreenOf({0, 0}));
  Step();
  EXPECT_TRUE(btn->isPressed());
  EXPECT_EQ(g->tint(), btn->pressedColor());
  Up(ScreenOf({0, 0}));
  Step();
  EXPECT_EQ(g->tint(), btn->normalColor());
  btn->SetInteractable(false);
  EXPECT_EQ(g->tint(), btn->disabledColor());
}

TEST_F(UiClickTest, ClickAtAndClickSimulateATap) {
  int a = 0;
  Button* btn = MakeButton("A", {0, 0}, &a);
  EXPECT_EQ(events->ClickAt(ScreenOf({0, 0})), btn->gameObject());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(events->ClickAt(ScreenOf({0, 500})), nullptr);
  EXPECT_TRUE(btn->Click());
  EXPECT_EQ(a, 2);
  // A button hidden under another element cannot be tapped.
  Box("cover", {0, 0}, {600, 600});
  EXPECT_EQ(events->ClickAt(ScreenOf({0, 0})), nullptr);
  EXPECT_EQ(a, 2);
}

TEST_F(UiClickTest, ListenerThatDestroysItsButtonIsSafe) {
  int a = 0;
  Button* btn = MakeButton("A", {0, 0}, &a);
  btn->onClick.AddListener([btn] { Destroy(btn->gameObject()); });
  Tap(ScreenOf({0, 0}));
  EXPECT_EQ(a, 1);
  Tap(ScreenOf({0, 0}));
  EXPECT_EQ(a, 1);
}

TEST_F(UiClickTest, DraggingAListDoesNotClickTheButtonUnderTheFinger) {
  ScrollRect* list = UIFactory::CreateScrollList(root(), "List", {600, 400});
  int clicks = 0;
  for (int i = 0; i < 10; ++i) {
    Button* b = UIFactory::CreateButton(list->content()->transform(), "Item" + std::to_string(i), "Item", {600, 120});
    b->onClick.AddListener([&clicks] { ++clicks; });
  }
  Step();
  Vec2 start = ScreenOf({0, 100});
  Down(start);
  Step();
  MoveTo(start + Vec2{0, -20});  // finger up by 20 px: the list scrolls up with it
  Step();
  MoveTo(start + Vec2{0, -40});
  Step();
  EXPECT_NEAR(list->content()->anchoredPosition().y, 80, 1e-3);  // 40 px are 80 canvas units
  // The finger is still over the same item (it moved along), inside the list.
  Vec2 end = start + Vec2{0, -40};
  ASSERT_EQ(events->RaycastTop(end)->transform()->parent(), list->content()->transform());
  Up(end);
  Step();
  EXPECT_EQ(clicks, 0);
  // The flick coasts on; a press stops it, and a plain tap on an item still clicks.
  float coasting = list->content()->anchoredPosition().y;
  EXPECT_GT(coasting, 80);
  Down(ScreenOf({0, 100}));
  Step();
  float held = list->content()->anchoredPosition().y;
  Up(ScreenOf({0, 100}));
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, held);
}

}  // namespace
}  // namespace bd::engine::uitest
