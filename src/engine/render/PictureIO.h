#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Picture.h"

namespace bd::engine {

// Reading and writing picture files. The engine itself has no image codec: the SDL layer
// installs one (PNG and the other SDL_image formats); without it loads fail and return null.
class PictureIO {
 public:
  using Loader = std::function<std::shared_ptr<Picture>(const std::string& path)>;
  using Saver = std::function<bool(const Picture&, const std::string& path)>;

  static void Install(Loader loader, Saver saver);
  static void Uninstall();
  static bool Installed();

  // Null (and an error in the log) when the file is missing or unreadable.
  static std::shared_ptr<Picture> Load(const std::string& path);
  // A file under the assets folder ("pictures/knife.png").
  static std::shared_ptr<Picture> LoadAsset(const std::string& relative);
  static bool SavePng(const Picture& picture, const std::string& path);
};

}  // namespace bd::engine
