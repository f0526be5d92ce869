#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Picture.h"

namespace bd::engine {

// PNG files read and written by our own code on zlib, so that the game needs no image library
// with its dozen codecs (tiff, webp, jpeg, ...) for the one format it uses.
// Reads every non-interlaced PNG (grey, grey with alpha, RGB, RGBA at 8 or 16 bits, grey at 1 to
// 16 bits, palettes at 1 to 8 bits with transparency) into straight-alpha RGBA; writes RGB or
// RGBA at 8 bits.
class PngCodec {
 public:
  // The largest picture read: more would only be a way to make us allocate.
  static constexpr int64_t kMaxPixels = 16ll * 1024 * 1024;

  // Null, with the reason in `error`, for anything that is not a PNG we can read.
  static std::shared_ptr<Picture> Decode(std::string_view file, std::string* error = nullptr);
  // A PNG of `height` rows of `width` pixels, `channels` bytes each (3: RGB, 4: RGBA), the rows
  // `stride` bytes apart.
  static std::string Encode(const uint8_t* pixels, int width, int height, size_t stride, int channels);

  // The file's picture; null (and the reason in the log) when it cannot be read.
  static std::shared_ptr<Picture> Load(const std::string& path);
  // Writes the whole file or nothing under that name (a partly written file is removed).
  static bool Save(const std::string& png, const std::string& path);
  static bool Save(const Picture& picture, const std::string& path);
};

}  // namespace bd::engine
