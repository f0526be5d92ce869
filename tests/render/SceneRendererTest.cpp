/*
 * Builds draw lists from small scenes and checks which components are drawn, in what order and at
 * which pixels. The fixture makes a 540 x 960 screen with one tagged camera; tests add sprites or
 * UI, build the list, and compare the source pointers of its commands, or their corners, with
 * values worked out by hand. The camera tests check the same mapping between world and screen on
 * its own, and the last test goes through NullFrontEnd, which builds the list itself when
 * presenting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/NullFrontEnd.h"
#include "engine/render/PictureKit.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIFactory.h"

namespace bd::engine {
namespace {

class SceneRendererTest : public ::testing::Test {
 protected:
  SceneRendererTest() {
    Screen::SetSize(540, 960);
    GameObject* c = scene().CreateObject("Main Camera");
    c->SetTag("MainCamera");
    cam = c->AddComponent<Camera>();
  }
  Scene& scene() { return *eng.Scenes().ActiveScene(); }
  SpriteRenderer* Sprite(const char* name, int order, Transform* parent = nullptr) {
    return scene().CreateObject(name, parent)->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) {
      s.SetSprite(PictureKit::Circle(16));
      s.SetSortingOrder(order);
    });
  }
  // Builds afresh on each call, so a test can change the scene and ask again. The pointers come in
  // drawing order, first drawn first.
  std::vector<const void*> Drawn() {
    scenes.Build(list, 540, 960);
    return list.sources();
  }
  Engine eng;
  SceneRenderer scenes;
  Camera* cam = nullptr;
  DrawList list;
};

TEST_F(SceneRendererTest, SpritesDrawBySortingOrderThenHierarchy) {
  SpriteRenderer* a = Sprite("a", 5);
  SpriteRenderer* b = Sprite("b", 0);
  SpriteRenderer* c = Sprite("c", 0, a->transform());  // child of a, same order as b
  SpriteRenderer* d = Sprite("d", -3);
  SpriteRenderer* e = Sprite("e", 0);
  // Only a sprite's own order counts: c stays at 0 although its parent has 5. Ties follow the
  // hierarchy walk, which reaches c inside a before it gets to b and e.
  EXPECT_EQ(Drawn(), (std::vector<const void*>{d, c, b, e, a}));  // c follows its parent a
  b->SetSortingOrder(10);
  EXPECT_EQ(Drawn(), (std::vector<const void*>{d, c, e, a, b}));
}

TEST_F(SceneRendererTest, HiddenThingsAreNotDrawn) {
  SpriteRenderer* a = Sprite("a", 0);
  SpriteRenderer* b = Sprite("b", 0);
  SpriteRenderer* c = Sprite("c", 0, b->transform());
  SpriteRenderer* none = Sprite("none", 0);
  none->SetSprite(nullptr);
  SpriteRenderer* clear = Sprite("clear", 0);
  clear->SetColor(Color(1, 1, 1, 0));
  // This hides c as well, through its parent. The other sprites are each hidden by a cause of
  // their own: a disabled component, no sprite, or zero alpha.
  b->gameObject()->SetActive(false);
  a->SetEnabled(false);
  auto drawn = Drawn();
  EXPECT_TRUE(drawn.empty()) << drawn.size();
  b->gameObject()->SetActive(true);
  EXPECT_EQ(Drawn(), (std::vector<const void*>{b, c}));
}

TEST_F(SceneRendererTest, UiDrawsOverTheWorldInHierarchyOrder) {
  Canvas* canvas = UIFactory::CreateCanvas(scene(), "Canvas");
  Image* panel = UIFactory::CreateImage(canvas->transform(), "panel", nullptr, {100, 100});
  Image* inner = UIFactory::CreateImage(panel->transform(), "inner", nullptr, {50, 50});
  Image* sibling = UIFactory::CreateImage(canvas->transform(), "sibling", nullptr, {50, 50});
  SpriteRenderer* s = Sprite("late sprite", 100);  // created last, sorted high: still under the UI
  EXPECT_EQ(Drawn(), (std::vector<const void*>{s, panel, inner, sibling}));
  // Moving sibling to the front of the canvas draws it earlier, and so beneath panel; inner still
  // follows its parent.
  sibling->transform()->SetAsFirstSibling();
  EXPECT_EQ(Drawn(), (std::vector<const void*>{s, sibling, panel, inner}));
}

TEST_F(SceneRendererTest, SpriteQuadFollowsTheTransform) {
  // 16 px disc at 100 px/unit: 0.16 units; the camera shows 10 units in 960 px (96 px/unit).
  SpriteRenderer* s = Sprite("s", 0);
  s->transform()->SetPosition({1, 2});
  s->transform()->SetLocalScale({10, 10});
  scenes.Build(list, 540, 960);
  const DrawCommand* quad = nullptr;
  for (auto& c : list.commands())
    if (c.source == s) quad = &c;
  ASSERT_NE(quad, nullptr);
  // 1.6 units = 153.6 px, centred at (270 + 96, 480 - 192).
  EXPECT_NEAR(quad->corners[0].x, 366 - 76.8, 1e-3);
  // World y points up and screen y down, so 2 units up is 480 - 2 x 96 = 288. Corner 0 is the top
  // left and corner 2 the bottom right.
  EXPECT_NEAR(quad->corners[0].y, 288 - 76.8, 1e-3);
  EXPECT_NEAR(quad->corners[2].x, 366 + 76.8, 1e-3);
  EXPECT_NEAR(quad->corners[2].y, 288 + 76.8, 1e-3);
  // Flipped: the picture's left edge is drawn on the right.
  s->SetFlipX(true);
  scenes.Build(list, 540, 960);
  // Build has refilled the list, so the earlier pointer into its commands cannot be relied on and
  // the quad is looked up again.
  for (auto& c : list.commands())
    if (c.source == s) quad = &c;
  EXPECT_NEAR(quad->corners[0].x, 366 + 76.8, 1e-3);
  // Turned a quarter counter-clockwise: the top-left corner goes to the bottom-left.
  s->SetFlipX(false);
  s->transform()->SetLocalRotation(90);
  scenes.Build(list, 540, 960);
  for (auto& c : list.commands())
    if (c.source == s) quad = &c;
  EXPECT_NEAR(quad->corners[0].x, 366 - 76.8, 1e-3);
  EXPECT_NEAR(quad->corners[0].y, 288 + 76.8, 1e-3);
}

TEST_F(SceneRendererTest, CameraConvertsBetweenScreenAndWorld) {
  EXPECT_FLOAT_EQ(cam->viewSize().y, 10);
  // The height is fixed at 10 units and the width follows the screen's shape: 10 x 540 / 960 =
  // 5.625.
  EXPECT_FLOAT_EQ(cam->viewSize().x, 5.625f);
  EXPECT_EQ(cam->WorldToScreenPoint({0, 0}), Vec2(270, 480));
  EXPECT_EQ(cam->WorldToScreenPoint({0, 5}), Vec2(270, 0));  // top edge of the view
  cam->transform()->SetPosition({1, -1});
  // The bottom-left corner of the screen: half a view left of the camera and half a view below it,
  // so y is -1 - 5 = -6.
  Vec2 w = cam->ScreenToWorldPoint({0, 960});
  EXPECT_NEAR(w.x, 1 - 5.625f / 2, 1e-4);
  EXPECT_NEAR(w.y, -6, 1e-4);
  Vec2 back = cam->WorldToScreenPoint(w);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 960, 1e-3);
}

TEST_F(SceneRendererTest, MainCameraPrefersTheTaggedOne) {
  Camera* other = scene().CreateObject("other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  cam->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), other);
  Destroy(other->gameObject());
  eng.Step(1.0f / 60);
  // The tagged camera still exists but is inactive, and an inactive camera does not count as the
  // main one.
  EXPECT_EQ(Camera::main(), nullptr);
  // Without a camera only the background and the UI are drawn.
  Sprite("s", 0);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(SceneRendererTest, NullFrontEndMakesTheScreenAndBuildsEveryFrame) {
  NullFrontEnd front(1000, 1000);
  // The height is kept and the width is cut to the 540:960 shape: 1000 x 540 / 960 = 562.5,
  // rounded up to 563.
  EXPECT_EQ(Screen::width(), 563);
  EXPECT_EQ(Screen::height(), 1000);
  SpriteRenderer* s = Sprite("s", 0);
  front.Present();
  EXPECT_EQ(front.lastFrame().width(), 563);
  EXPECT_NE(std::find(front.lastFrame().sources().begin(), front.lastFrame().sources().end(), s),
            front.lastFrame().sources().end());
  EXPECT_FALSE(front.WriteScreenshot("/tmp/never.png"));
  // The screen size is static and outlives this fixture, so the usual size is put back for tests
  // that run later in the same process.
  Screen::SetSize(540, 960);
}

}  // namespace
}  // namespace bd::engine
