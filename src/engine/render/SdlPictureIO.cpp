/*
 * Reads picture files into RGBA pixels and writes pictures out as PNG through SDL_image, with both
 * functions registered as PictureIO's handlers by Install.
 */
#include "engine/render/SdlPictureIO.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "engine/platform/Log.h"
#include "engine/render/PictureIO.h"

namespace bd::engine {

void SdlPictureIO::Install() { PictureIO::Install(&SdlPictureIO::Load, &SdlPictureIO::SavePng); }

std::shared_ptr<Picture> SdlPictureIO::Load(const std::string& path) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    Log::Write(LogLevel::Error, std::string("cannot read picture ") + path + ": " + IMG_GetError());
    return nullptr;
  }
  // Whatever the file's own format, the pixels become R, G, B, A in byte order.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return nullptr;
  auto pic = std::make_shared<Picture>(s->w, s->h);
  SDL_LockSurface(s);
  // Copied row by row because the surface's pitch may exceed width * 4, while the picture's rows
  // are packed.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(pic->data() + static_cast<size_t>(y) * s->w, static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return pic;
}

bool SdlPictureIO::SavePng(const Picture& picture, const std::string& path) {
  // The surface borrows the picture's memory instead of copying it, so freeing the surface leaves
  // the pixels alone; saving only reads them.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.bytes()), picture.width(), picture.height(), 32,
                                                      picture.width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) Log::Write(LogLevel::Error, std::string("cannot write ") + path + ": " + IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace bd::engine
