/*
 * Draws a small scene in memory and checks chosen pixels, so the expected values follow from the
 * scene's layout. The fixture builds the camera, disc and canvas; a test may add or change
 * objects, then calls Draw, which turns the scene into a draw list and paints it with a new
 * renderer. At 540 x 960 a world unit comes out at 96 px and a canvas unit at half a pixel, with
 * canvas y pointing up and pixel y pointing down.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/PictureKit.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlOffscreenFrontEnd.h"
#include "engine/render/SdlOffscreenRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"

namespace bd::engine {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
// Compares channel by channel, since one step of red is 65536 in the packed value; the tolerance
// absorbs blending and rounding.
bool Near(uint32_t a, uint32_t b, int tol = 8) {
  return std::abs(Channel(a, 16) - Channel(b, 16)) <= tol && std::abs(Channel(a, 8) - Channel(b, 8)) <= tol &&
         std::abs(Channel(a, 0) - Channel(b, 0)) <= tol;
}

// A black world with a red disc in the middle and a green square in the UI's top-left corner.
class OffscreenRendererTest : public ::testing::Test {
 protected:
  OffscreenRendererTest() {
    Screen::SetSize(540, 960);
    // The process id keeps test processes running side by side out of each other's folders, which
    // the destructor deletes.
    dir = std::filesystem::temp_directory_path() / ("bd_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    GameObject* cam = scene().CreateObject("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->SetBackgroundColor(Color(0, 0, 0, 1));
    GameObject* disc = scene().CreateObject("disc");
    disc->AddComponent<SpriteRenderer>([](SpriteRenderer& s) {
      s.SetSprite(PictureKit::Circle(128, Color(1, 1, 1, 1)));
      s.SetColor(Color(1, 0, 0, 1));  // tinted red
    });
    disc->transform()->SetLocalScale({2, 2});  // 2.56 units = 245.76 px across
    canvas = UIFactory::CreateCanvas(scene());
    Image* sq = UIFactory::CreateImage(canvas->transform(), "square", nullptr, {200, 200}, Color(0, 1, 0, 1));
    sq->rectTransform()->SetAnchoredRect({0, 1}, {0, 0}, {200, 200});  // 100 x 100 px at the top-left
  }
  ~OffscreenRendererTest() override { std::filesystem::remove_all(dir); }
  Scene& scene() { return *eng.Scenes().ActiveScene(); }
  // Paints the current scene at the given output size. On a failed creation it records the failure
  // and returns null, so callers must assert the result before reading pixels.
  std::unique_ptr<SdlOffscreenRenderer> Draw(int w, int h) {
    std::string error;
    auto r = SdlOffscreenRenderer::Create(w, h, &error);
    EXPECT_NE(r, nullptr) << error;
    if (!r) return r;
    Screen::Viewport v = Screen::Letterbox(w, h);
    // Screen and draw list must agree on the letterboxed area rather than the whole output: for
    // 1000 x 960 both get 540 x 960.
    Screen::SetSize(v.w, v.h);
    scenes.Build(list, v.w, v.h);
    r->Draw(list);
    return r;
  }
  Engine eng;
  SceneRenderer scenes;
  Canvas* canvas = nullptr;
  DrawList list;
  std::filesystem::path dir;
};

TEST_F(OffscreenRendererTest, DrawsTheWorldThenTheUi) {
  auto r = Draw(540, 960);
  ASSERT_TRUE(r);
  EXPECT_TRUE(Near(r->PixelAt(270, 480), kRed));
  // The disc's radius is about 123 px: 100 px from the centre is inside, 140 outside.
  EXPECT_TRUE(Near(r->PixelAt(270 + 100, 480), kRed));
  EXPECT_TRUE(Near(r->PixelAt(270 + 140, 480), kBlack));  // outside the disc
  EXPECT_TRUE(Near(r->PixelAt(50, 50), kGreen));
  EXPECT_TRUE(Near(r->PixelAt(105, 50), kBlack));
  EXPECT_TRUE(Near(r->PixelAt(530, 950), kBlack));
}

TEST_F(OffscreenRendererTest, WritesAPngThatReadsBack) {
  auto r = Draw(540, 960);
  ASSERT_TRUE(r);
  std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(r->SaveScreenshot(path));
  SDL_Surface* raw = IMG_Load(path.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  // Whatever layout the PNG loads as, this gives four bytes a pixel, which the reading below
  // counts on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 540);
  EXPECT_EQ(s->h, 960);
  auto pixel = [&](int x, int y) {
    uint32_t v = *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    Uint8 rr, gg, bb;
    SDL_GetRGB(v, s->format, &rr, &gg, &bb);
    return (uint32_t(rr) << 16) | (uint32_t(gg) << 8) | bb;
  };
  EXPECT_TRUE(Near(pixel(270, 480), kRed));
  EXPECT_TRUE(Near(pixel(50, 50), kGreen));
  SDL_FreeSurface(s);
  EXPECT_FALSE(r->SaveScreenshot((dir / "no-such-dir" / "x.png").string()));
}

TEST_F(OffscreenRendererTest, WideOutputIsLetterboxed) {
  auto r = Draw(1000, 960);  // the 9:16 game area is 540 wide in the middle
  ASSERT_TRUE(r);
  EXPECT_TRUE(Near(r->PixelAt(500, 480), kRed));
  // The side bars are (1000 - 540) / 2 = 230 px wide, so the square spans x 230 to 330 and column
  // 229 is the last of the left bar.
  EXPECT_TRUE(Near(r->PixelAt(230 + 50, 50), kGreen));
  EXPECT_TRUE(Near(r->PixelAt(100, 50), kBlack));  // the bar
  EXPECT_EQ(r->PixelAt(229, 480), kBlack);
}

TEST_F(OffscreenRendererTest, TextIsDrawnInItsRectangleInItsColour) {
  Text* t = UIFactory::CreateText(canvas->transform(), "t", "HELLO", 160, Color(1, 1, 1, 1), TextAnchor::MiddleCenter, true,
                                  {1000, 300});
  t->rectTransform()->SetAnchoredPosition({0, -600});  // 300 px below the centre
  auto r = Draw(540, 960);
  ASSERT_TRUE(r);
  int white = 0, elsewhere = 0;
  for (int y = 740; y < 820; y += 2)
    for (int x = 100; x < 440; x += 2) white += Near(r->PixelAt(x, y), 0xFFFFFF, 30);
  // The text's rectangle is 150 px high around y = 780 and ends at 855, so from 860 on a single
  // lit pixel means text has spilled out.
  for (int y = 860; y < 940; y += 2)
    for (int x = 100; x < 440; x += 2) elsewhere += r->PixelAt(x, y) != kBlack;
  // Out of 40 x 170 = 6800 samples, enough to show glyphs without depending on exact letter
  // shapes.
  EXPECT_GT(white, 300);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(OffscreenRendererTest, FilledImagesShowTheirPart) {
  // 200 px across, so it ends at y = 330, above the disc's top at about 357, and the disc cannot
  // colour the samples.
  Image* radial = UIFactory::CreateImage(canvas->transform(), "radial", nullptr, {400, 400}, Color(0, 1, 0, 1));
  radial->rectTransform()->SetAnchoredPosition({0, 500});  // centre at (270, 230) px
  radial->SetType(Image::Type::Filled);
  radial->SetFillMethod(Image::FillMethod::Radial360);
  radial->SetFillOrigin(2);  // from the top, clockwise
  radial->SetFillAmount(0.25f);
  Image* bar = UIFactory::CreateImage(canvas->transform(), "bar", nullptr, {400, 100}, Color(0, 1, 0, 1));
  bar->rectTransform()->SetAnchoredPosition({0, -500});  // centre at (270, 730) px
  bar->SetType(Image::Type::Filled);
  // No method or origin is set, so this also checks the defaults: x 170 to 270 filled, 270 to 370
  // empty.
  bar->SetFillAmount(0.5f);
  auto r = Draw(540, 960);
  ASSERT_TRUE(r);
  EXPECT_TRUE(Near(r->PixelAt(270 + 50, 230 - 50), kGreen));   // top-right quarter
  EXPECT_TRUE(Near(r->PixelAt(270 - 50, 230 - 50), kBlack));   // top-left: not yet
  EXPECT_TRUE(Near(r->PixelAt(270 + 50, 230 + 50), kBlack));   // bottom-right: not yet
  EXPECT_TRUE(Near(r->PixelAt(270 - 50, 730), kGreen));        // left half of the bar
  EXPECT_TRUE(Near(r->PixelAt(270 + 50, 730), kBlack));
}

TEST_F(OffscreenRendererTest, MasksClipWhatIsBelowThem) {
  RectTransform* view = UIFactory::CreateRect(canvas->transform(), "view", {200, 200}, {0, 600});  // centre (270, 180) px
  view->gameObject()->AddComponent<RectMask2D>();
  // 300 px wide, it would reach x = 420 without the mask, whose right edge is at 320: 310 shows,
  // 330 does not.
  UIFactory::CreateImage(view->transform(), "big", nullptr, {600, 600}, Color(0, 1, 0, 1));
  auto r = Draw(540, 960);
  ASSERT_TRUE(r);
  EXPECT_TRUE(Near(r->PixelAt(270 + 40, 180), kGreen));
  EXPECT_TRUE(Near(r->PixelAt(270 + 60, 180), kBlack));  // outside the 100 px mask
}

TEST_F(OffscreenRendererTest, DrawnPicturesLiveInTheTextureAndUnshownOnesAreNeverPainted) {
  PicturePtr disc = scene().Find("disc")->GetComponent<SpriteRenderer>()->sprite()->picture();
  // Made but put on no object, so nothing in the scene asks for its pixels.
  PicturePtr hidden = PictureKit::Avatar(5)->picture();
  auto first = Draw(540, 960);
  ASSERT_TRUE(first);
  EXPECT_TRUE(Near(first->PixelAt(270, 480), kRed));
  EXPECT_FALSE(disc->painted());  // uploaded, then let go
  EXPECT_FALSE(hidden->painted());
  // A second renderer (a screenshot of a window) paints the picture again, the same.
  auto second = Draw(540, 960);
  ASSERT_TRUE(second);
  // Compared exactly, unlike the colour checks: a repaint must not shift a single value. The three
  // points lie inside, inside and outside the disc.
  for (int x : {270, 270 + 100, 270 + 140}) EXPECT_EQ(second->PixelAt(x, 480), first->PixelAt(x, 480)) << x;
}

TEST_F(OffscreenRendererTest, APictureDrawnSmallAndThenLargeIsRightBothTimes) {
  // A green ring over the red disc: drawn at an eighth of its size it comes from a reduced
  // texture, drawn at full size the texture is made again with every pixel.
  SpritePtr ring = PictureKit::Ring(256, 40, Color(0, 1, 0, 1));
  Image* img = UIFactory::CreateImage(canvas->transform(), "ring", ring, {64, 64});  // 32 px drawn
  img->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, 0}, {64, 64});
  auto small = Draw(540, 960);
  ASSERT_TRUE(small);
  // At 32 px the ring's band runs from radius 11 to 16, so 14 is inside it; a band this narrow
  // takes in blended edges, hence the wide tolerance.
  EXPECT_TRUE(Near(small->PixelAt(270 + 14, 480), kGreen, 60)) << std::hex << small->PixelAt(270 + 14, 480);
  EXPECT_TRUE(Near(small->PixelAt(270 + 3, 480), kRed, 20)) << "the hole shows what is below";
  img->rectTransform()->SetSizeDelta({512, 512});  // 256 px: one pixel for one
  auto large = Draw(540, 960);
  ASSERT_TRUE(large);
  // At full size the band runs from radius 88 to 128, and the samples sit near both edges and in
  // the middle.
  for (int dx : {92, 108, 124}) EXPECT_TRUE(Near(large->PixelAt(270 + dx, 480), kGreen)) << dx;
  EXPECT_TRUE(Near(large->PixelAt(270 + 80, 480), kRed));
  EXPECT_TRUE(Near(large->PixelAt(270 + 131, 480), kBlack));
}

TEST_F(OffscreenRendererTest, FrontEndWritesTheLastPresentedFrame) {
  std::string error;
  auto front = SdlOffscreenFrontEnd::Create(540, 960, &error);
  ASSERT_NE(front, nullptr) << error;
  std::string path = (dir / "front.png").string();
  EXPECT_FALSE(front->WriteScreenshot(path));  // nothing presented yet
  front->Present();
  ASSERT_TRUE(front->WriteScreenshot(path));
  // The size only shows that an image of some substance was written; its content is not compared
  // here.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace bd::engine
