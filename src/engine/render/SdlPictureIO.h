#pragma once
#include <memory>
#include <string>

#include "engine/render/Picture.h"

namespace bd::engine {

// Picture files through SDL_image: PNG (and the other formats it reads) in, PNG out.
class SdlPictureIO {
 public:
  // Makes PictureIO use these (works without starting SDL).
  static void Install();
  static std::shared_ptr<Picture> Load(const std::string& path);
  static bool SavePng(const Picture& picture, const std::string& path);
};

}  // namespace bd::engine
