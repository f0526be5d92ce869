#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace bd::engine {

// Plays draw lists on an SDL renderer (a GPU window's; in tests also SDL's software renderer on
// a surface, whose rotated copies cost the whole texture each): letterboxes the
// 9:16 viewport into the output, uploads pictures as textures (kept while their picture
// lives), renders text lines through SDL_ttf into textures cached by text, size and style,
// draws rectangles with the rotated-copy path (smooth on the software renderer too) and
// everything else as triangles, and clips with the renderer's clip rectangle.
class SdlRenderer {
 public:
  // `renderer` is not owned. `targetFormat`: the SDL pixel format of what it draws on, when
  // known (else the window's is taken).
  explicit SdlRenderer(SDL_Renderer* renderer, uint32_t targetFormat = 0);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // Clears the whole output and draws the frame into its letterboxed viewport (no present).
  void Render(const DrawList& frame, int outputWidth, int outputHeight);
  // Paints only where `now` differs from `before`, which must be what the output shows (a
  // software renderer's output keeps its pixels between frames); the whole frame when most of
  // it changed. False when nothing changed: nothing was painted.
  bool RenderChanges(const DrawList& now, const DrawList& before, int outputWidth, int outputHeight);

  size_t pictureTextureCount() const { return pictures_.size(); }
  size_t textTextureCount() const { return texts_.size(); }
  // After the next frame, drops the textures that frame did not use (a new screen came, and
  // the last one's would otherwise stay until they age out).
  void ReleaseUnseenAfterNextFrame() { releaseUnseen_ = true; }
  // Whether a picture has a texture now.
  bool HasTextureOf(const Picture& picture) const { return PictureTextureFormat(picture) != 0; }
  // The SDL pixel format of a picture's texture now; 0 when it has none.
  uint32_t PictureTextureFormat(const Picture& picture) const;

 private:
  struct PictureTexture {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<const Picture> picture;
    uint64_t lastUse = 0;
    bool opaque = false;  // every pixel fully opaque: drawn without blending when untinted
    int w = 0, h = 0;     // of the texture, which may be a reduced copy of the picture
    int shrink = 1;       // picture pixels per texture pixel, each way
  };
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t lastUse = 0;
  };
  // `drawnScale`: output pixels per picture pixel where it is drawn now (1 when unknown).
  PictureTexture* TextureOf(const PicturePtr& picture, float drawnScale = 1);
  const TextTexture* TextureOf(const std::string& text, int pixelSize, bool bold);
  Vec2 TextSize(const DrawCommand& c);
  // Viewport, scale and vertices of a frame; `sx`, `sy` the scale from its pixels to the output.
  void BeginFrame(const DrawList& frame, int outputWidth, int outputHeight, float& sx, float& sy);
  void EndFrame();
  // Plays the commands in order; with an `area`, only those whose `bounds` meet it, clipped to it.
  void DrawCommands(const DrawList& frame, float sx, float sy, const Rect* area, const std::vector<Rect>& bounds);
  void DrawQuad(SDL_Texture* tex, int texW, int texH, const Vec2 corners[4], float u0, float v0, float u1, float v1, Color c);
  // Textures unused for more than the given number of frames go (0: all but this frame's).
  void DropUnseenFor(uint64_t pictureFrames, uint64_t textFrames);
  void Evict();

  SDL_Renderer* renderer_;
  std::unordered_map<uint64_t, PictureTexture> pictures_;
  std::unordered_map<std::string, TextTexture> texts_;
  std::vector<uint8_t> scratch_;
  std::vector<SDL_Vertex> verts_;
  uint64_t frame_ = 0;
  bool warnedNoFonts_ = false;
  bool releaseUnseen_ = false;
  // The pixel format drawn on, when the software renderer draws: opaque pictures take it.
  uint32_t targetFormat_ = 0;
};

}  // namespace bd::engine
