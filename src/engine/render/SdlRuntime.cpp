/*
 * Keeps SDL, SDL_ttf and the shared font cache alive while anyone holds a share, with one count
 * for all users and another for those who need video. The video subsystems start with the first
 * video user and stop with the last, even if other users remain.
 */
#include "engine/render/SdlRuntime.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <memory>

#include "engine/render/SdlFontCache.h"

namespace bd::engine {

namespace {
int g_users = 0;
int g_videoUsers = 0;
std::unique_ptr<SdlFontCache> g_fonts;
}  // namespace

bool SdlRuntime::Acquire(bool video, std::string* error) {
  if (g_users == 0) {
    // Flag 0 starts no subsystem, so a user without video needs no display.
    if (SDL_Init(0) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    if (TTF_Init() != 0) {
      if (error) *error = TTF_GetError();
      SDL_Quit();
      return false;
    }
    g_fonts = std::make_unique<SdlFontCache>();
    TextMeasurer::SetCurrent(g_fonts.get());
  }
  if (video && g_videoUsers == 0) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      if (error) *error = SDL_GetError();
      // No users yet means this very call started the base, so it is taken down again; otherwise
      // others still need it.
      if (g_users == 0) {
        TextMeasurer::SetCurrent(nullptr);
        g_fonts.reset();
        TTF_Quit();
        SDL_Quit();
      }
      return false;
    }
  }
  ++g_users;
  if (video) ++g_videoUsers;
  return true;
}

void SdlRuntime::Release(bool video) {
  if (g_users == 0) return;
  if (video && g_videoUsers > 0 && --g_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (--g_users > 0) return;
  // The measurer points at the font cache, so it is detached before the cache is destroyed.
  TextMeasurer::SetCurrent(nullptr);
  g_fonts.reset();
  TTF_Quit();
  SDL_Quit();
}

SdlFontCache* SdlRuntime::Fonts() { return g_fonts.get(); }

}  // namespace bd::engine
