/*
 * Checks when the SDL renderer creates, keeps and drops textures, and that the shared font cache
 * matches freshly opened fonts. The fixture draws with a software renderer into a surface in
 * memory, so tests can count textures and also read back the resulting pixels. A DrawList is
 * filled with quads and text, rendered as one frame, then reset for the next; which pictures
 * appear in which frame decides what may be released. The font test needs no renderer and acquires
 * and releases the SDL runtime itself.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/FontSettings.h"
#include "engine/render/Picture.h"
#include "engine/render/PicturePainter.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlRuntime.h"

namespace bd::engine {
namespace {

// A software renderer on an RGB888 surface, as the offscreen renderer and the window use.
class SdlRendererFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SdlRuntime::Acquire(false, &error)) << error;
    // Set only once Acquire has succeeded. A failed assertion here still leads to TearDown, which
    // must release only what was really obtained.
    acquired = true;
    surface = SDL_CreateRGBSurfaceWithFormat(0, 90, 160, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    drawer = std::make_unique<SdlRenderer>(sdl, surface->format->format);
  }
  void TearDown() override {
    // The order matters: the drawer's textures belong to the SDL renderer, the renderer draws into
    // the surface, and all of them need the runtime, which is released last.
    drawer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    if (acquired) SdlRuntime::Release(false);
  }
  static PicturePtr Painted(Color c, bool withHole = false) {
    // The picture is given a function that paints it, so it can be painted again later. The colour
    // and flag are captured by value because that function outlives this call.
    return std::make_shared<Picture>(32, 32, [c, withHole](Picture& p) {
      PicturePainter(p).RoundedRect({0, 0, 32, 32}, 0, c);
      if (withHole) p.Set(0, 0, {0, 0, 0, 0});
    });
  }
  void Quad(DrawList& list, const PicturePtr& picture, float x, float y, float w, float h) {
    Vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    list.AddQuad(picture, corners, 0, 0, 1, 1, Color(1, 1, 1, 1));
  }
  void Text(DrawList& list, const std::string& text) { list.AddText(text, 14, false, Color(1, 1, 1, 1), {2, 2}, {1, 0}, {0, 1}); }
  uint32_t PixelAt(int x, int y) {
    // SDL may hold drawing commands back in a batch; presenting carries them out before the
    // surface is read.
    SDL_RenderPresent(sdl);
    SDL_LockSurface(surface);
    // The pitch is in bytes and a pixel takes 4, hence the division. The mask removes the unused
    // top byte of RGB888, whose content means nothing.
    uint32_t v = static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFF;
    SDL_UnlockSurface(surface);
    return v;
  }

  bool acquired = false;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> drawer;
};

TEST_F(SdlRendererFixture, OpaquePicturesTakeTheTargetFormatAndKeepTheirColours) {
  auto opaque = Painted(Color(1, 0, 0, 1));
  auto holed = Painted(Color(0, 0, 1, 1), true);
  DrawList list;
  list.Reset(90, 160);
  // Scaled up, as backgrounds are: the straight path into the target.
  Quad(list, opaque, 0, 0, 90, 80);
  Quad(list, holed, 0, 80, 90, 80);
  drawer->Render(list, 90, 160);
  EXPECT_EQ(drawer->PictureTextureFormat(*opaque), static_cast<uint32_t>(SDL_PIXELFORMAT_RGB888));
  // One transparent pixel out of 1024 is enough to need a format with alpha.
  EXPECT_EQ(drawer->PictureTextureFormat(*holed), static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888));
  EXPECT_EQ(PixelAt(45, 40), 0xFF0000u);
  // The middle of the lower quad, far from the hole, which covers only about 3 x 3 px at the top
  // left after scaling.
  EXPECT_EQ(PixelAt(45, 120), 0x0000FFu);
}

TEST_F(SdlRendererFixture, ANewScreenLetsGoOfWhatItsFirstFrameDoesNotDraw) {
  auto lobby = Painted(Color(1, 0, 0, 1));
  auto shared = Painted(Color(0, 1, 0, 1));
  auto plain = std::make_shared<Picture>(32, 32);  // cannot paint itself again: keeps its texture
  plain->Set(0, 0, {1, 2, 3, 255});
  DrawList list;
  list.Reset(90, 160);
  Quad(list, lobby, 0, 0, 32, 32);
  Quad(list, shared, 40, 0, 32, 32);
  Quad(list, plain, 0, 40, 32, 32);
  Text(list, "Lobby");
  Text(list, "Gold");
  drawer->Render(list, 90, 160);
  ASSERT_EQ(drawer->pictureTextureCount(), 3u);
  ASSERT_EQ(drawer->textTextureCount(), 2u);

  // Without the request nothing unseen goes at once.
  list.Reset(90, 160);
  Quad(list, shared, 40, 0, 32, 32);
  Text(list, "Gold");
  drawer->Render(list, 90, 160);
  EXPECT_EQ(drawer->pictureTextureCount(), 3u);
  EXPECT_EQ(drawer->textTextureCount(), 2u);

  // The request takes effect with the next rendered frame, and what that frame draws is kept. So
  // lobby and the text "Lobby" go, shared and "Gold" stay, and plain stays though unseen because
  // it has no painting function to bring it back.
  drawer->ReleaseUnseenAfterNextFrame();
  list.Reset(90, 160);
  Quad(list, shared, 40, 0, 32, 32);
  Text(list, "Gold");
  Text(list, "Stage 1");
  drawer->Render(list, 90, 160);
  EXPECT_FALSE(drawer->HasTextureOf(*lobby));
  EXPECT_TRUE(drawer->HasTextureOf(*shared));
  EXPECT_TRUE(drawer->HasTextureOf(*plain));
  EXPECT_EQ(drawer->pictureTextureCount(), 2u);
  EXPECT_EQ(drawer->textTextureCount(), 2u);  // "Gold" and "Stage 1"

  // Shown again, the dropped picture is painted again and looks the same.
  list.Reset(90, 160);
  Quad(list, lobby, 0, 0, 32, 32);
  drawer->Render(list, 90, 160);
  EXPECT_TRUE(drawer->HasTextureOf(*lobby));
  EXPECT_EQ(PixelAt(16, 16), 0xFF0000u);
}

// One face a style, resized: its metrics and pixels must be those of a face opened at the size.
TEST(SdlFontCacheTest, OneFaceAStyleMeasuresAndDrawsLikeAFaceOpenedAtEachSize) {
  std::string error;
  ASSERT_TRUE(SdlRuntime::Acquire(false, &error)) << error;
  SdlFontCache* fonts = SdlRuntime::Fonts();
  ASSERT_NE(fonts, nullptr);
  ASSERT_TRUE(fonts->ok()) << "DejaVu fonts missing";
  const std::string text = "Gold 12,480 STAGE";
  // Sizes go up and down, and 28 and 64 return after others, so a face left at an earlier size
  // would give wrong numbers.
  for (int size : {28, 12, 64, 18, 28, 40, 9, 64})
    for (bool bold : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (bold ? " bold" : " regular"));
      TTF_Font* fresh = TTF_OpenFont((bold ? FontSettings::boldPath() : FontSettings::regularPath()).c_str(), size);
      ASSERT_NE(fresh, nullptr);
      // Hinting changes both widths and pixels, so the fresh face needs the same setting as the
      // cached one for the two to match exactly.
      TTF_SetFontHinting(fresh, TTF_HINTING_LIGHT);
      int w = 0, h = 0;
      ASSERT_EQ(TTF_SizeUTF8(fresh, text.c_str(), &w, &h), 0);
      EXPECT_EQ(fonts->Width(text, size, bold), static_cast<float>(w));
      EXPECT_EQ(fonts->LineSkip(size, bold), static_cast<float>(TTF_FontLineSkip(fresh)));
      EXPECT_EQ(fonts->LineHeight(size, bold), static_cast<float>(TTF_FontHeight(fresh)));
      SDL_Surface* a = TTF_RenderUTF8_Blended(fresh, text.c_str(), SDL_Color{255, 255, 255, 255});
      SDL_Surface* b = TTF_RenderUTF8_Blended(fonts->Font(size, bold), text.c_str(), SDL_Color{255, 255, 255, 255});
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(a->w, b->w);
      ASSERT_EQ(a->h, b->h);
      bool same = true;
      // Compares only the w x 4 bytes of real pixels in a row, since padding up to the pitch may
      // differ between two equal pictures.
      for (int y = 0; y < a->h && same; ++y)
        same = std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                           static_cast<const uint8_t*>(b->pixels) + y * b->pitch, static_cast<size_t>(a->w) * 4) == 0;
      EXPECT_TRUE(same);
      SDL_FreeSurface(a);
      SDL_FreeSurface(b);
      TTF_CloseFont(fresh);
    }
  // Sixteen combinations of size and style were used, yet only one regular and one bold face may
  // be open.
  EXPECT_EQ(fonts->openFaceCount(), 2u);
  // Known text at any size is measured without touching a face again.
  const size_t changes = fonts->sizeChangeCount();
  // These sizes were all measured above with the same text, so the answers must come from stored
  // results and the counter may not move.
  for (int size : {28, 12, 64, 18})
    for (bool bold : {false, true}) {
      fonts->Width(text, size, bold);
      fonts->LineSkip(size, bold);
    }
  EXPECT_EQ(fonts->sizeChangeCount(), changes);
  SdlRuntime::Release(false);
}

}  // namespace
}  // namespace bd::engine
