/*
 * Turns a DrawList into SDL render calls, whole or only in the areas that changed. Painting runs
 * between BeginFrame, which advances the frame counter and sets viewport, scale and vertices, and
 * EndFrame, which drops old textures. In between, DrawCommands fetches textures from the two
 * caches through the TextureOf overloads, which create missing ones and stamp them with the
 * current frame; that stamp decides what gets dropped. Quads and text lines share DrawQuad, while
 * meshes go straight to SDL_RenderGeometry.
 */
#include "engine/render/SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/platform/Log.h"
#include "engine/render/CopyKeeping.h"
#include "engine/render/PictureReduction.h"
#include "engine/render/FrameChanges.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/Screen.h"

namespace bd::engine {

namespace {

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

SDL_Vertex ToSdl(const DrawVertex& v) {
  return {{v.position.x, v.position.y}, {v.r, v.g, v.b, v.a}, {v.uv.x, v.uv.y}};
}

}  // namespace

// targetFormat_ stays 0 unless SDL's software renderer is in use and draws on a packed 32-bit
// format without alpha; TextureOf then uses it to choose texture formats.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, uint32_t targetFormat) : renderer_(renderer) {
  // Only the software renderer draws with SDL's surface blitters; GPU renderers keep RGBA.
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return;
  if (targetFormat == SDL_PIXELFORMAT_UNKNOWN)
    if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) targetFormat = SDL_GetWindowPixelFormat(window);
  // A 32-bit format without alpha, as windows and our offscreen surface have; others keep RGBA.
  if (SDL_BYTESPERPIXEL(targetFormat) == 4 && !SDL_ISPIXELFORMAT_ALPHA(targetFormat) && !SDL_ISPIXELFORMAT_INDEXED(targetFormat) &&
      !SDL_ISPIXELFORMAT_FOURCC(targetFormat) && SDL_PIXELTYPE(targetFormat) == SDL_PIXELTYPE_PACKED32 &&
      SDL_PIXELLAYOUT(targetFormat) == SDL_PACKEDLAYOUT_8888)
    targetFormat_ = targetFormat;
}

uint32_t SdlRenderer::PictureTextureFormat(const Picture& picture) const {
  auto it = pictures_.find(picture.id());
  if (it == pictures_.end()) return SDL_PIXELFORMAT_UNKNOWN;
  uint32_t format = SDL_PIXELFORMAT_UNKNOWN;
  SDL_QueryTexture(it->second.texture, &format, nullptr, nullptr, nullptr);
  return format;
}

SdlRenderer::~SdlRenderer() {
  for (auto& [id, t] : pictures_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
}

// Finds the picture's texture by id or builds one from its pixels, reduced by a whole factor when
// it is drawn small. A null result means SDL could not make the texture; nothing is cached then,
// so the next use tries again.
SdlRenderer::PictureTexture* SdlRenderer::TextureOf(const PicturePtr& picture, float drawnScale) {
  // Drawn bigger later, the texture is made again at the size needed.
  int shrink = PictureReduction::For(*picture, drawnScale);
  auto it = pictures_.find(picture->id());
  if (it != pictures_.end()) {
    // A texture reduced less than asked still has enough detail: one with shrink 2 serves a
    // request for 4, but a request for 1 destroys it and builds a new one.
    if (it->second.shrink <= shrink) {
      it->second.lastUse = frame_;
      return &it->second;
    }
    SDL_DestroyTexture(it->second.texture);
    pictures_.erase(it);
  }
  int w = picture->width(), h = picture->height();
  bool opaque = true;
  const Picture::Pixel* px = picture->data();
  for (size_t i = 0, n = static_cast<size_t>(picture->width()) * picture->height(); i < n && opaque; ++i) opaque = px[i].a == 255;
  const void* pixels = picture->bytes();
  int pitch = picture->width() * 4;
  if (shrink > 1) {
    PictureReduction::Reduce(*picture, shrink, scratch_, w, h);
    pixels = scratch_.data();
    pitch = w * 4;
  }
  // On the software renderer a scaled copy whose format differs from the target's, or that
  // blends, goes through a temporary as big as where it is drawn (2 MB for a full window).
  // Opaque pictures therefore take the target's own format, which scales straight into it;
  // the others take the one SDL blends fastest onto it. (About 1 MB off a match's peak.)
  uint32_t format = SDL_PIXELFORMAT_RGBA32;
  if (targetFormat_ != SDL_PIXELFORMAT_UNKNOWN) format = opaque ? targetFormat_ : static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* tex = nullptr;
  if (format == SDL_PIXELFORMAT_RGBA32) {
    tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex) SDL_UpdateTexture(tex, nullptr, pixels, pitch);
  } else {
    // A streaming texture of the software renderer is its surface: converted in place, no copy.
    tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* dst = nullptr;
    int dstPitch = 0;
    if (tex && SDL_LockTexture(tex, nullptr, &dst, &dstPitch) == 0) {
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, pixels, pitch, format, dst, dstPitch);
      SDL_UnlockTexture(tex);
    } else if (tex) {
      SDL_DestroyTexture(tex);
      tex = nullptr;
    }
  }
  // Swapping with an empty vector gives the memory back, which clear() would not; the scratch is
  // needed only while a texture is being built.
  if (shrink > 1) std::vector<uint8_t>().swap(scratch_);
  if (!tex) {
    Log::Write(LogLevel::Error, std::string("texture not created: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  // The texture is the copy that is drawn; a picture that can paint itself again need not keep its own.
  picture->ReleasePixels();
  // The address stays good while other entries are added, since unordered_map does not move its
  // elements on a rehash; erasing this entry ends it.
  return &(pictures_[picture->id()] = {tex, picture, frame_, opaque, w, h, shrink});
}

const SdlRenderer::TextTexture* SdlRenderer::TextureOf(const std::string& text, int pixelSize, bool bold) {
  std::string key = CopyKeeping::TextKey(text, pixelSize, bold);
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUse = frame_;
    return &it->second;
  }
  SdlFontCache* fonts = SdlRuntime::Fonts();
  TTF_Font* font = fonts ? fonts->Font(pixelSize, bold) : nullptr;
  if (!font) {
    if (!warnedNoFonts_) Log::Write(LogLevel::Error, "no font to draw text with");
    warnedNoFonts_ = true;
    return nullptr;
  }
  // Rendered in white, so that the colour modulation in DrawQuad can tint one cached texture to
  // whichever colour a command asks for; the key therefore holds no colour.
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
  TextTexture t{tex, s->w, s->h, frame_};
  SDL_FreeSurface(s);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  return &(texts_[key] = t);
}

// Age is frame_ minus lastUse, so a texture used in the current frame has age 0 and survives even
// a limit of 0. A picture's texture goes as soon as the picture itself is gone, whatever its age.
void SdlRenderer::DropUnseenFor(uint64_t pictureFrames, uint64_t textFrames) {
  // Pictures that cannot paint themselves again keep their texture: it is their only copy.
  for (auto it = pictures_.begin(); it != pictures_.end();)
    if (auto picture = it->second.picture.lock();
        !picture || (picture->repaintable() && frame_ - it->second.lastUse > pictureFrames)) {
      SDL_DestroyTexture(it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  for (auto it = texts_.begin(); it != texts_.end();)
    if (frame_ - it->second.lastUse > textFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
}

void SdlRenderer::Evict() {
  DropUnseenFor(CopyKeeping::kPictureKeepFrames, CopyKeeping::kTextKeepFrames);
  // Rolling numbers and the like can make many distinct strings: drop the oldest.
  while (texts_.size() > CopyKeeping::kMaxTextLines) {
    auto oldest = std::min_element(texts_.begin(), texts_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    SDL_DestroyTexture(oldest->second.texture);
    texts_.erase(oldest);
  }
}

// Draws a quad whose corners run around its edge from c[0] to c[3], with (u0, v0) at c[0] and (u1,
// v1) at c[2]. Rectangles go out as a fill or a rotated copy; other shapes, and turned rectangles
// without a texture, go out as two triangles.
void SdlRenderer::DrawQuad(SDL_Texture* tex, int texW, int texH, const Vec2 c[4], float u0, float v0, float u1, float v1, Color col) {
  SDL_Color sc{Byte(col.r), Byte(col.g), Byte(col.b), Byte(col.a)};
  Vec2 e1 = c[1] - c[0], e3 = c[3] - c[0];
  float l1 = e1.Length(), l3 = e3.Length();
  if (l1 < 1e-4f || l3 < 1e-4f) return;
  // The gap is how far c[2] lies from closing the parallelogram. Measured against l1 * l3, the dot
  // product is the cosine of the corner, so the right-angle test does not depend on the quad's
  // size.
  Vec2 gap = (c[2] - c[0]) - (e1 + e3);
  bool rectangle = std::fabs(Dot(e1, e3)) <= 1e-3f * l1 * l3 && gap.Length() <= 0.01f;
  if (rectangle) {
    int flip = SDL_FLIP_NONE;
    // A source rectangle needs a positive size, so reversed coordinates are put in order and the
    // reversal becomes a flip: u0 = 1, u1 = 0 turns into 0 to 1 with a horizontal flip.
    if (u0 > u1) std::swap(u0, u1), flip ^= SDL_FLIP_HORIZONTAL;
    if (v0 > v1) std::swap(v0, v1), flip ^= SDL_FLIP_VERTICAL;
    Vec2 origin = c[0];
    // With y pointing down, corners (0,0), (10,0), (10,5), (0,5) give e1 = (10, 0), e3 = (0, 5)
    // and cross = 50; a negative value means the quad is mirrored.
    float cross = e1.x * e3.y - e1.y * e3.x;
    if (cross < 0) {
      // A mirrored quad is the same rectangle turned with its picture upside down.
      origin = c[3];
      e3 = -e3;
      flip ^= SDL_FLIP_VERTICAL;
    }
    float angle = std::atan2(e1.y, e1.x) * kRad2Deg;
    Vec2 centre = origin + (e1 + e3) * 0.5f;
    // SDL turns the copy about the centre of dst, so the unturned rectangle is placed around the
    // quad's own centre.
    SDL_FRect dst{centre.x - l1 * 0.5f, centre.y - l3 * 0.5f, l1, l3};
    if (std::fabs(angle) < 0.01f) {
      // Unturned rectangles snap to whole pixels, so that the pieces of a sliced panel meet
      // without seams.
      float x0 = std::round(dst.x), y0 = std::round(dst.y);
      // Both edges are rounded, not the width: x 10.4 and width 5.2 give edges 10.4 and 15.6,
      // which become 10 and 16, so the width is 6 and a neighbour starting at 15.6 begins at 16
      // too.
      dst = {x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
      if (dst.w <= 0 || dst.h <= 0) return;
      angle = 0;
    }
    if (!tex) {
      if (std::fabs(angle) < 0.01f) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, sc.r, sc.g, sc.b, sc.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return;
      }
    } else {
      SDL_Rect src{static_cast<int>(std::lround(u0 * texW)), static_cast<int>(std::lround(v0 * texH)), 0, 0};
      src.w = static_cast<int>(std::lround(u1 * texW)) - src.x;
      src.h = static_cast<int>(std::lround(v1 * texH)) - src.y;
      if (src.w <= 0 || src.h <= 0) return;
      // SDL keeps these modulations on the texture, so they are set before each copy; another
      // command may have tinted the same texture differently.
      SDL_SetTextureColorMod(tex, sc.r, sc.g, sc.b);
      SDL_SetTextureAlphaMod(tex, sc.a);
      SDL_RenderCopyExF(renderer_, tex, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
      return;
    }
  }
  SDL_Vertex v[4] = {{{c[0].x, c[0].y}, sc, {u0, v0}}, {{c[1].x, c[1].y}, sc, {u1, v0}}, {{c[2].x, c[2].y}, sc, {u1, v1}},
                     {{c[3].x, c[3].y}, sc, {u0, v1}}};
  static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, tex, v, 4, kIdx, 6);
}

void SdlRenderer::BeginFrame(const DrawList& frame, int outputWidth, int outputHeight, float& sx, float& sy) {
  ++frame_;
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The scale goes back to 1 before the viewport is set because SDL multiplies a viewport's
  // numbers by the current scale; the frame's own scale follows only afterwards.
  SDL_RenderSetScale(renderer_, 1, 1);
  Screen::Viewport vp = Screen::Letterbox(outputWidth, outputHeight);
  SDL_Rect viewport{vp.x, vp.y, vp.w, vp.h};
  SDL_RenderSetViewport(renderer_, &viewport);
  // The draw list was made for the viewport's size; a different one (a resize this frame) is scaled.
  sx = frame.width() > 0 ? static_cast<float>(vp.w) / frame.width() : 1.0f;
  sy = frame.height() > 0 ? static_cast<float>(vp.h) / frame.height() : 1.0f;
  SDL_RenderSetScale(renderer_, sx, sy);
  verts_.clear();
  verts_.reserve(frame.vertices().size());
  for (const DrawVertex& v : frame.vertices()) verts_.push_back(ToSdl(v));
}

void SdlRenderer::EndFrame() {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderSetScale(renderer_, 1, 1);
  if (releaseUnseen_) {
    releaseUnseen_ = false;
    DropUnseenFor(0, 0);  // all this frame did not draw
  }
  if (frame_ % CopyKeeping::kEvictEvery == 0) Evict();
}

void SdlRenderer::Render(const DrawList& frame, int outputWidth, int outputHeight) {
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderSetScale(renderer_, 1, 1);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  float sx = 1, sy = 1;
  BeginFrame(frame, outputWidth, outputHeight, sx, sy);
  DrawCommands(frame, sx, sy, nullptr, {});
  EndFrame();
}

// Measures a text line by finding or making its texture, which DrawCommands then reuses; a line
// that cannot be rendered has size zero.
Vec2 SdlRenderer::TextSize(const DrawCommand& c) {
  const TextTexture* t = TextureOf(c.text, c.pixelSize, c.bold);
  return t ? Vec2{static_cast<float>(t->w), static_cast<float>(t->h)} : Vec2{};
}

bool SdlRenderer::RenderChanges(const DrawList& now, const DrawList& before, int outputWidth, int outputHeight) {
  FrameChanges::TextSize textSize = [this](const DrawCommand& c) { return TextSize(c); };
  FrameChanges changes = FrameChanges::Between(before, now, textSize);
  if (changes.none()) return false;
  // A new screen lets go of what it does not draw, so it is drawn whole.
  if (changes.all || releaseUnseen_) {
    Render(now, outputWidth, outputHeight);
    return true;
  }
  float sx = 1, sy = 1;
  BeginFrame(now, outputWidth, outputHeight, sx, sy);
  std::vector<Rect> bounds;
  bounds.reserve(now.commands().size());
  for (const DrawCommand& c : now.commands()) bounds.push_back(FrameChanges::Bounds(now, c, textSize));
  for (const Rect& area : changes.areas) {
    // What shows through where nothing draws is the cleared black.
    SDL_Rect cr{static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(area.width), static_cast<int>(area.height)};
    SDL_RenderSetClipRect(renderer_, &cr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_FRect fill{area.x, area.y, area.width, area.height};
    SDL_RenderFillRectF(renderer_, &fill);
    DrawCommands(now, sx, sy, &area, bounds);
  }
  EndFrame();
  return true;
}

void SdlRenderer::DrawCommands(const DrawList& frame, float sx, float sy, const Rect* area, const std::vector<Rect>& bounds) {
  // Clip numbers of 0 and up index clipRects and negative ones mean no clip; the rectangle is set
  // again only when the number changes.
  int clip = -2;
  for (size_t i = 0; i < frame.commands().size(); ++i) {
    const DrawCommand& cmd = frame.commands()[i];
    if (area && (i >= bounds.size() || Rect::Intersect(bounds[i], *area).Empty())) continue;
    if (cmd.clip != clip) {
      clip = cmd.clip;
      std::optional<Rect> r;
      if (clip >= 0) r = frame.clipRects()[static_cast<size_t>(clip)];
      // With an area, even commands without a clip of their own are cut to it, so nothing outside
      // the changed part is painted again.
      if (area) r = r ? Rect::Intersect(*r, *area) : *area;
      if (!r) {
        SDL_RenderSetClipRect(renderer_, nullptr);
      } else {
        // Rounded outwards so that partly covered pixels stay: 2.3 to 7.6 becomes 2 to 8, a width
        // of 6.
        SDL_Rect cr{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)), 0, 0};
        cr.w = std::max(0, static_cast<int>(std::ceil(r->xMax())) - cr.x);
        cr.h = std::max(0, static_cast<int>(std::ceil(r->yMax())) - cr.y);
        if (r->Empty() || cr.w == 0 || cr.h == 0) cr = {-10, -10, 1, 1};  // clipped away entirely
        SDL_RenderSetClipRect(renderer_, &cr);
      }
    }
    switch (cmd.kind) {
      case DrawCommand::Kind::Quad: {
        PictureTexture* pt = nullptr;
        if (cmd.picture) {
          float scale = PictureReduction::DrawnScale(cmd, sx, sy);
          pt = TextureOf(cmd.picture, scale);
          if (!pt) break;
        }
        SDL_Texture* tex = pt ? pt->texture : nullptr;
        bool noBlend = pt && pt->opaque && cmd.color.a >= 1;
        if (noBlend) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        DrawQuad(tex, pt ? pt->w : 1, pt ? pt->h : 1, cmd.corners, cmd.u0, cmd.v0, cmd.u1, cmd.v1, cmd.color);
        // The texture is cached and shared, so blending is switched back on for meshes and
        // translucent quads that use it later.
        if (noBlend) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        break;
      }
      case DrawCommand::Kind::Mesh: {
        PictureTexture* pt = cmd.picture ? TextureOf(cmd.picture) : nullptr;
        if (cmd.picture && !pt) break;
        SDL_Texture* tex = pt ? pt->texture : nullptr;
        std::span<const int> indices = frame.MeshIndices(cmd);
        if (indices.empty()) break;
        SDL_RenderGeometry(renderer_, tex, verts_.data(), static_cast<int>(verts_.size()), indices.data(),
                           static_cast<int>(indices.size()));
        break;
      }
      case DrawCommand::Kind::Text: {
        const TextTexture* t = TextureOf(cmd.text, cmd.pixelSize, cmd.bold);
        if (!t) break;
        // Here corners[1] and corners[2] are steps per texture pixel, along the line and down it,
        // not positions: with corners[1] = (0.5, 0) a texture 200 wide covers 100 units.
        Vec2 o = cmd.corners[0], sx2 = cmd.corners[1] * static_cast<float>(t->w), sy2 = cmd.corners[2] * static_cast<float>(t->h);
        Vec2 corners[4] = {o, o + sx2, o + sx2 + sy2, o + sy2};
        DrawQuad(t->texture, t->w, t->h, corners, 0, 0, 1, 1, cmd.color);
        break;
      }
    }
  }
}

}  // namespace bd::engine
