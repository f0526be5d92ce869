#include "engine/render/PictureIO.h"

#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"

namespace bd::engine {

namespace {
PictureIO::Loader g_loader;
PictureIO::Saver g_saver;
}  // namespace

void PictureIO::Install(Loader loader, Saver saver) {
  g_loader = std::move(loader);
  g_saver = std::move(saver);
}

void PictureIO::Uninstall() {
  g_loader = nullptr;
  g_saver = nullptr;
}

bool PictureIO::Installed() { return static_cast<bool>(g_loader); }

std::shared_ptr<Picture> PictureIO::Load(const std::string& path) {
  if (!g_loader) {
    Log::Write(LogLevel::Error, "picture not loaded (no image codec): " + path);
    return nullptr;
  }
  auto p = g_loader(path);
  if (!p) Log::Write(LogLevel::Error, "picture not loaded: " + path);
  return p;
}

std::shared_ptr<Picture> PictureIO::LoadAsset(const std::string& relative) { return Load(Resources::PathOf(relative)); }

bool PictureIO::SavePng(const Picture& picture, const std::string& path) {
  if (!g_saver) return false;
  return g_saver(picture, path);
}

}  // namespace bd::engine
