#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace bd::engine {

// How long the back ends keep the copies they make of pictures and text lines.
struct CopyKeeping {
  static constexpr uint64_t kEvictEvery = 30;  // frames
  // A line not drawn for half a second goes: a running clock or score makes a new line every
  // frame, and the old ones are not seen again. (Lines on screen are in use every frame,
  // painted or not, since their sizes are looked up to find what changed.)
  static constexpr uint64_t kTextKeepFrames = 30;
  // A picture that can paint itself again gives up its copy when it has not been drawn for
  // this long (the last scene's pictures, wheels already played); drawn again, it is repainted.
  static constexpr uint64_t kPictureKeepFrames = 300;
  static constexpr size_t kMaxTextLines = 2048;
  // Copies of pictures that can paint themselves again are kept within this many bytes: past
  // it, the least recently drawn go before their time (wheels of stages already played), so a
  // match does not hold every wheel it showed in the last seconds. A frame's own copies stay.
  static constexpr size_t kPictureBudgetBytes = size_t{3} << 20;

  // The cache key of a text line.
  static std::string TextKey(const std::string& text, int pixelSize, bool bold) {
    std::string k = std::to_string(pixelSize);
    k += bold ? 'b' : 'r';
    k += '|';
    k += text;
    return k;
  }
};

}  // namespace bd::engine
