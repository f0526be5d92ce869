// Fuzz target: any bytes read as a PNG file. A refusal is an answer; a crash, a leak, undefined
// behaviour or a picture of another size than its header says is not. What is read is written
// again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/render/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bd::engine::PngCodec;
  auto pic = PngCodec::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!pic) return 0;
  if (static_cast<int64_t>(pic->width()) * pic->height() > PngCodec::kMaxPixels) std::abort();
  const std::string again = PngCodec::Encode(pic->bytes(), pic->width(), pic->height(), static_cast<size_t>(pic->width()) * 4, 4);
  auto back = PngCodec::Decode(again);
  if (!back || back->width() != pic->width() || back->height() != pic->height()) std::abort();
  for (int y = 0; y < pic->height(); ++y)
    for (int x = 0; x < pic->width(); ++x)
      if (back->At(x, y) != pic->At(x, y)) std::abort();
  return 0;
}
