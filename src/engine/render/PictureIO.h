#pragma once
#include <memory>
#include <string>

#include "engine/render/Picture.h"

namespace bd::engine {

// Reading and writing picture files: PNG, by our own codec (PngCodec), in every build.
class PictureIO {
 public:
  // Null (and an error in the log) when the file is missing or unreadable.
  static std::shared_ptr<Picture> Load(const std::string& path);
  // A file under the assets folder ("pictures/knife.png").
  static std::shared_ptr<Picture> LoadAsset(const std::string& relative);
  static bool SavePng(const Picture& picture, const std::string& path);
};

}  // namespace bd::engine
