// Painting only what changed between two frames gives the same pixels as painting the second
// frame whole, on SDL's renderer and on our software canvas, and the changes found cover
// every command that differs.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameChanges.h"
#include "engine/render/PictureKit.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"

namespace bd::engine {
namespace {

constexpr int kW = 540, kH = 960;

// The back ends that keep their pixels between frames, behind one face.
struct Target {
  virtual ~Target() = default;
  virtual bool ok() const = 0;
  virtual void Render(const DrawList& frame) = 0;
  virtual bool RenderChanges(const DrawList& now, const DrawList& before) = 0;
  virtual uint32_t At(int x, int y) const = 0;
};

// SDL's software renderer on a surface of its own (the GPU path's code, drawn in memory).
struct SdlTarget : Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  std::unique_ptr<SdlRenderer> drawer = renderer ? std::make_unique<SdlRenderer>(renderer, surface->format->format) : nullptr;
  ~SdlTarget() override {
    drawer.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  bool ok() const override { return drawer != nullptr; }
  void Render(const DrawList& frame) override { drawer->Render(frame, kW, kH); }
  bool RenderChanges(const DrawList& now, const DrawList& before) override { return drawer->RenderChanges(now, before, kW, kH); }
  uint32_t At(int x, int y) const override {
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4) & 0xFFFFFF;
  }
};

// Our software canvas on pixels of its own, as the window's draws on the window's surface.
struct CanvasTarget : Target {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kW) * kH, 0x12345678u);
  SoftwareRenderer drawer{SdlFontCache::RuntimeRasterizer()};
  CanvasTarget() { drawer.SetTarget(pixels.data(), kW, kH, kW * 4); }
  bool ok() const override { return true; }
  void Render(const DrawList& frame) override { drawer.Render(frame); }
  bool RenderChanges(const DrawList& now, const DrawList& before) override { return drawer.RenderChanges(now, before); }
  uint32_t At(int x, int y) const override { return pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] & 0xFFFFFF; }
};

enum class BackEnd { Sdl, Canvas };
std::unique_ptr<Target> Make(BackEnd b) {
  if (b == BackEnd::Sdl) return std::make_unique<SdlTarget>();
  return std::make_unique<CanvasTarget>();
}
const char* Name(BackEnd b) { return b == BackEnd::Sdl ? "SDL renderer" : "software canvas"; }

// A wheel with knives over a background, and a canvas with a panel, a label and an image.
class PartialPaintTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SdlRuntime::Acquire(false, &error)) << error;
    acquired = true;
    Screen::SetSize(kW, kH);
    Scene& s = *eng.Scenes().ActiveScene();
    GameObject* cam = s.CreateObject("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->SetBackgroundColor(Color(0.1f, 0.2f, 0.3f, 1));
    wheel = s.CreateObject("wheel");
    wheel->transform()->SetLocalPosition({0, 1});
    wheel->AddComponent<SpriteRenderer>([](SpriteRenderer& r) {
      r.SetSprite(PictureKit::Wheel());
      r.SetSortingOrder(1);
    });
    for (int i = 0; i < 8; ++i) {
      GameObject* k = s.CreateObject("knife", wheel->transform());
      k->transform()->SetLocalPosition(Vec2{1, 0}.Rotated(45.0f * i) * 1.9f);
      k->transform()->SetLocalRotation(45.0f * i + 90);
      k->AddComponent<SpriteRenderer>([](SpriteRenderer& r) { r.SetSprite(PictureKit::Knife()); });
    }
    Canvas* canvas = UIFactory::CreateCanvas(s);
    UIFactory::CreatePanel(canvas->transform(), "panel", {700, 200})->rectTransform()->SetAnchoredPosition({0, -700});
    label = UIFactory::CreateText(canvas->transform(), "label", "Score 10", UIStyle::kBody, UIStyle::kText, TextAnchor::MiddleCenter,
                                  true, {600, 80});
    label->rectTransform()->SetAnchoredPosition({0, 800});
    marker = UIFactory::CreateImage(canvas->transform(), "marker", nullptr, {60, 60}, Color(1, 0.5f, 0, 1));
    marker->rectTransform()->SetAnchoredPosition({-300, 600});
    // A radial fill: drawn as triangles.
    timer = UIFactory::CreateImage(canvas->transform(), "timer", nullptr, {160, 160}, Color(0.2f, 0.9f, 0.4f, 0.8f));
    timer->rectTransform()->SetAnchoredPosition({300, 600});
    timer->SetType(Image::Type::Filled);
    timer->SetFillMethod(Image::FillMethod::Radial360);
    timer->SetFillAmount(0.3f);
    eng.Step(1.0f / 60);
  }
  void TearDown() override {
    if (acquired) SdlRuntime::Release(false);
  }
  DrawList Frame() {
    eng.Step(1.0f / 60);
    DrawList list;
    scenes.Build(list, kW, kH);
    return list;
  }
  // Paints `before` whole, then only what `now` changed; the result against `now` painted whole.
  int DifferingPixels(BackEnd backEnd, const DrawList& before, const DrawList& now, bool* painted = nullptr) {
    auto partial = Make(backEnd), whole = Make(backEnd);
    EXPECT_TRUE(partial->ok() && whole->ok());
    if (!partial->ok() || !whole->ok()) return -1;
    partial->Render(before);
    bool p = partial->RenderChanges(now, before);
    if (painted) *painted = p;
    whole->Render(now);
    int differing = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint32_t a = partial->At(x, y), b = whole->At(x, y);
        for (int shift : {0, 8, 16})
          if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
            ++differing;
            break;
          }
      }
    return differing;
  }

  Engine eng;
  SceneRenderer scenes;
  bool acquired = false;
  GameObject* wheel = nullptr;
  Text* label = nullptr;
  Image* marker = nullptr;
  Image* timer = nullptr;
};

TEST_F(PartialPaintTest, AnUnchangedFrameIsNotPaintedAtAll) {
  DrawList a = Frame();
  DrawList b = Frame();
  EXPECT_TRUE(FrameChanges::Between(a, b, nullptr).none());
  for (BackEnd backEnd : {BackEnd::Sdl, BackEnd::Canvas}) {
    SCOPED_TRACE(Name(backEnd));
    bool painted = true;
    EXPECT_EQ(DifferingPixels(backEnd, a, b, &painted), 0);
    EXPECT_FALSE(painted);
  }
}

TEST_F(PartialPaintTest, ChangedPartsPaintedAloneMatchTheWholeFrame) {
  struct Case {
    const char* what;
    std::function<void(PartialPaintTest&)> change;
  };
  const Case cases[] = {
      {"the wheel turns with its knives", [](PartialPaintTest& t) { t.wheel->transform()->Rotate(7.5f); }},
      {"a label's text changes", [](PartialPaintTest& t) { t.label->SetText("Score 1250"); }},
      {"an image moves", [](PartialPaintTest& t) { t.marker->rectTransform()->SetAnchoredPosition({200, -100}); }},
      {"an image goes", [](PartialPaintTest& t) { t.marker->gameObject()->SetActive(false); }},
      {"a radial fill grows", [](PartialPaintTest& t) { t.timer->SetFillAmount(0.65f); }},
      {"all at once", [](PartialPaintTest& t) {
         t.wheel->transform()->Rotate(-12);
         t.label->SetText("Game over");
         t.marker->rectTransform()->SetAnchoredPosition({100, 300});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawList before = Frame();
    c.change(*this);
    DrawList now = Frame();
    FrameChanges changes = FrameChanges::Between(before, now, nullptr);
    EXPECT_FALSE(changes.none());
    for (BackEnd backEnd : {BackEnd::Sdl, BackEnd::Canvas}) {
      SCOPED_TRACE(Name(backEnd));
      bool painted = false;
      EXPECT_EQ(DifferingPixels(backEnd, before, now, &painted), 0);
      EXPECT_TRUE(painted);
    }
  }
}

TEST(FrameChangesTest, OnlyTheChangedCommandsAreasAreFound) {
  DrawList a, b;
  a.Reset(100, 200);
  b.Reset(100, 200);
  for (DrawList* l : {&a, &b}) {
    l->AddRect({0, 0, 100, 200}, Color(0, 0, 0, 1));
    l->AddRect({10, 10, 20, 20}, Color(1, 0, 0, 1));
  }
  a.AddRect({50, 150, 10, 10}, Color(0, 1, 0, 1));
  b.AddRect({60, 150, 10, 10}, Color(0, 1, 0, 1));  // moved by 10 px
  FrameChanges c = FrameChanges::Between(a, b, nullptr);
  ASSERT_FALSE(c.all);
  ASSERT_EQ(c.areas.size(), 1u);  // old and new places touch: one area
  const Rect& r = c.areas[0];
  EXPECT_LE(r.x, 50);
  EXPECT_GE(r.xMax(), 70);
  EXPECT_LE(r.y, 150);
  EXPECT_GE(r.yMax(), 160);
  EXPECT_LT(r.width * r.height, 40 * 20);  // not the whole frame

  // One more command than before: everything from the first difference on counts.
  DrawList more = b;
  more.AddRect({0, 0, 5, 5}, Color(0, 0, 1, 1));
  c = FrameChanges::Between(b, more, nullptr);
  ASSERT_EQ(c.areas.size(), 1u);
  EXPECT_LE(c.areas[0].xMax(), 8);

  // A changed background is most of the screen: painted whole.
  DrawList dark = b;
  DrawList light;
  light.Reset(100, 200);
  light.AddRect({0, 0, 100, 200}, Color(1, 1, 1, 1));
  light.AddRect({10, 10, 20, 20}, Color(1, 0, 0, 1));
  light.AddRect({60, 150, 10, 10}, Color(0, 1, 0, 1));
  EXPECT_TRUE(FrameChanges::Between(dark, light, nullptr).all);

  // Another size is another frame.
  DrawList bigger;
  bigger.Reset(200, 400);
  EXPECT_TRUE(FrameChanges::Between(b, bigger, nullptr).all);
}

TEST(FrameChangesTest, ManyScatteredChangesAreMergedIntoFewAreas) {
  DrawList a, b;
  a.Reset(1000, 1000);
  b.Reset(1000, 1000);
  for (int i = 0; i < 10; ++i) {
    float at = 95.0f * i;
    a.AddRect({at, at, 4, 4}, Color(1, 1, 1, 1));
    b.AddRect({at, at, 4, 4}, Color(1, 0, 1, 1));
  }
  FrameChanges c = FrameChanges::Between(a, b, nullptr, 4, 1.0f);
  ASSERT_FALSE(c.all);
  EXPECT_LE(c.areas.size(), 4u);
  for (int i = 0; i < 10; ++i) {
    Vec2 p{95.0f * i + 2, 95.0f * i + 2};
    bool covered = false;
    for (const Rect& r : c.areas) covered = covered || r.Contains(p);
    EXPECT_TRUE(covered) << "change " << i;
  }
}

// A mesh command whose index range leaves its list (forged, or from another list) is read no
// further than the list's end: it has no known bounds (the whole frame, so nothing is left
// unpainted) and is never the same as another command.
TEST(FrameChangesTest, AMeshWithIndicesOutsideItsListIsNotReadPastTheEnd) {
  DrawList built;
  built.Reset(100, 200);
  const Color white(1, 1, 1, 1);
  built.AddMesh(nullptr, {DrawVertex::Make({10, 10}, white), DrawVertex::Make({20, 10}, white), DrawVertex::Make({10, 20}, white)},
                {0, 1, 2});
  // A copy holds its indices in a block of exactly their size, so a read past them is caught.
  const DrawList list = built;
  ASSERT_EQ(list.indices().size(), 3u);
  const DrawCommand& good = list.commands().at(0);
  EXPECT_EQ(list.MeshIndices(good).size(), 3u);
  const Rect goodBounds = FrameChanges::Bounds(list, good, nullptr);
  EXPECT_LT(goodBounds.width, 30);
  EXPECT_TRUE(FrameChanges::Same(list, good, list, good));

  struct Case {
    const char* name;
    int firstIndex, indexCount;
  } cases[] = {
      {"starts at the end", 3, 3},
      {"runs past the end", 1, 3},
      {"starts before the list", -1, 3},
      {"a count that overflows", 2, std::numeric_limits<int>::max()},
      {"no indices", 0, 0},
  };
  const Rect whole{0, 0, 100, 200};
  for (const Case& k : cases) {
    DrawCommand bad = good;
    bad.firstIndex = k.firstIndex;
    bad.indexCount = k.indexCount;
    EXPECT_TRUE(list.MeshIndices(bad).empty()) << k.name;
    EXPECT_EQ(FrameChanges::Bounds(list, bad, nullptr), whole) << k.name;
    EXPECT_FALSE(FrameChanges::Same(list, bad, list, good)) << k.name;
    EXPECT_FALSE(FrameChanges::Same(list, good, list, bad)) << k.name;
    EXPECT_FALSE(FrameChanges::Same(list, bad, list, bad)) << k.name;
  }
}

}  // namespace
}  // namespace bd::engine
