/*
 * Turns PNG bytes into RGBA pixels and back, with zlib doing the compression and the checksums.
 * Decoding walks the chunks in order, joins the picture data, inflates it in one call, undoes the
 * row filters in place and then expands the samples to 8 bits. These steps share one buffer
 * layout: each row is a filter byte followed by RowBytes() bytes. Encoding fills the same layout
 * with a single fixed filter and wraps it in three chunks. Load and Save add the file access and
 * log their failures, while Decode hands its reason to the caller.
 */
#include "engine/render/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/platform/Log.h"

namespace bd::engine {
namespace {

constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

void PutBe32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The checksum covers the type and the data but not the length, so `start` is taken after the
// length has been written.
void PutChunk(std::string& out, const char* type, std::string_view data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  PutBe32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour (a left, b above, c above left) nearest to a + b - c; ties go to a, then b,
// an order PNG fixes. With a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and
// 6, and b wins.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

struct Header {
  uint32_t width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  int Channels() const { return colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : 4; }
  // Rounds up to whole bytes: 10 grey pixels at 1 bit give (10 + 7) / 8 = 2. Widening before the
  // multiplication keeps large widths from overflowing 32 bits.
  size_t RowBytes() const { return (static_cast<size_t>(width) * Channels() * depth + 7) / 8; }
};

bool ValidDepth(int colour, int depth) {
  switch (colour) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// `out` must already have the exact size the rows need, because its size is what the stream is
// checked against.
bool Inflate(std::string_view in, std::vector<uint8_t>& out, std::string& error) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "zlib could not start";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  // Both tests are needed: too little data ends the stream with room left, too much fills the
  // buffer before the stream ends.
  const bool whole = z.avail_out == 0;
  inflateEnd(&z);
  if (rc == Z_STREAM_END && whole) return true;
  // More data than the rows need is as wrong as less.
  error = rc == Z_STREAM_END || rc == Z_BUF_ERROR ? "picture data of the wrong size" : "picture data corrupt";
  return false;
}

// Works in place from the top row down and from left to right, because each byte is predicted from
// neighbours that must already be restored.
bool Unfilter(std::vector<uint8_t>& raw, const Header& h, std::string& error) {
  const size_t row = h.RowBytes();
  // Distance back to the matching byte of the pixel on the left: 6 for RGB at 16 bits. Below 8
  // bits the division can give 0, and the filter then works on the byte before.
  const size_t bpp = std::max<size_t>(1, static_cast<size_t>(h.Channels() * h.depth / 8));
  for (uint32_t y = 0; y < h.height; ++y) {
    uint8_t* line = raw.data() + static_cast<size_t>(y) * (row + 1);
    const uint8_t filter = line[0];
    uint8_t* cur = line + 1;
    const uint8_t* prev = y > 0 ? cur - (row + 1) : nullptr;
    for (size_t i = 0; i < row; ++i) {
      // Neighbours outside the picture count as 0, so the first row and the first pixel need no
      // special filter code.
      const int a = i >= bpp ? cur[i - bpp] : 0;
      const int b = prev ? prev[i] : 0;
      const int c = prev && i >= bpp ? prev[i - bpp] : 0;
      switch (filter) {
        case 0: break;
        // Sums wrap modulo 256, as the filters require: 250 + 10 gives 4.
        case 1: cur[i] = static_cast<uint8_t>(cur[i] + a); break;
        case 2: cur[i] = static_cast<uint8_t>(cur[i] + b); break;
        // The average is taken in int, before any wrapping: 200 and 100 give 150.
        case 3: cur[i] = static_cast<uint8_t>(cur[i] + (a + b) / 2); break;
        case 4: cur[i] = static_cast<uint8_t>(cur[i] + Paeth(a, b, c)); break;
        default: error = "unknown row filter"; return false;
      }
    }
  }
  return true;
}

// Sample `index` of a row at the header's depth (below 8 bits: packed from the high bits).
unsigned Sample(const uint8_t* row, size_t index, int depth) {
  if (depth == 8) return row[index];
  if (depth == 16) return (unsigned(row[2 * index]) << 8) | row[2 * index + 1];
  // At depth 2, index 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
  const size_t bit = index * depth;
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

uint8_t To8(unsigned v, int depth) {
  if (depth == 16) return static_cast<uint8_t>(v >> 8);
  if (depth == 8) return static_cast<uint8_t>(v);
  // Stretches the range so that the largest sample becomes 255: at depth 2 the values 0 to 3
  // become 0, 85, 170 and 255.
  return static_cast<uint8_t>(v * 255 / ((1u << depth) - 1));
}

}  // namespace

std::shared_ptr<Picture> PngCodec::Decode(std::string_view file, std::string* errorOut) {
  std::string error;
  auto fail = [&](std::string why) -> std::shared_ptr<Picture> {
    if (errorOut) *errorOut = std::move(why);
    return nullptr;
  };
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return fail("not a PNG file");
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t at = 8;
  Header h;
  bool seenHeader = false, seenEnd = false;
  std::vector<std::array<uint8_t, 4>> palette;
  std::string data;
  std::string transparent;  // the tRNS chunk as given
  // 12 bytes is the smallest chunk: length, type and checksum of four bytes each. Reading stops at
  // IEND, so bytes after it are ignored.
  while (at + 12 <= file.size() && !seenEnd) {
    const uint32_t length = Be32(bytes + at);
    // The loop condition keeps this subtraction from wrapping below zero.
    if (length > file.size() - at - 12) return fail("chunk runs past the end of the file");
    const std::string_view type(file.data() + at + 4, 4);
    const std::string_view body(file.data() + at + 8, length);
    const uint32_t crc = Be32(bytes + at + 8 + length);
    if (crc32(0, bytes + at + 4, length + 4) != crc) return fail("chunk checksum wrong");
    // Moves on before the chunk is handled, so every kind of chunk, skipped ones too, advances the
    // position.
    at += 12 + length;
    if (!seenHeader && type != "IHDR") return fail("file does not start with its header");
    if (type == "IHDR") {
      if (seenHeader || length != 13) return fail("bad header");
      const auto* p = reinterpret_cast<const uint8_t*>(body.data());
      h.width = Be32(p);
      h.height = Be32(p + 4);
      h.depth = p[8];
      h.colour = p[9];
      h.interlace = p[12];
      if (h.width == 0 || h.height == 0 || h.width > 0x7fffffff || h.height > 0x7fffffff)
        return fail("bad picture size");
      // The product is taken in 64 bits: 65536 x 65536 would come out as 0 in 32. Checking here
      // keeps the pixel buffers below from being sized by an oversized header.
      if (static_cast<int64_t>(h.width) * h.height > kMaxPixels) return fail("picture too large");
      if (!ValidDepth(h.colour, h.depth) || p[10] != 0 || p[11] != 0) return fail("unknown PNG pixel format");
      if (h.interlace != 0) return fail("interlaced PNG files are not read");
      seenHeader = true;
    } else if (type == "PLTE") {
      if (length % 3 != 0 || length / 3 > 256) return fail("bad palette");
      // Colours start opaque; a tRNS chunk lowers their alpha after the loop.
      for (size_t i = 0; i < length; i += 3)
        palette.push_back({static_cast<uint8_t>(body[i]), static_cast<uint8_t>(body[i + 1]), static_cast<uint8_t>(body[i + 2]), 255});
    } else if (type == "tRNS") {
      // Kept raw because its meaning depends on the colour type: alphas for a palette, a colour
      // key for grey and RGB.
      transparent = std::string(body);
    } else if (type == "IDAT") {
      // The picture data is one zlib stream that may be split at any byte over several chunks, so
      // it is joined before inflating.
      data.append(body);
    } else if (type == "IEND") {
      seenEnd = true;
    } else if (!(type[0] & 0x20)) {
      // An upper-case first letter (bit 0x20 clear) marks a chunk a reader must understand.
      // Lower-case ones, such as gAMA, are optional and skipped.
      return fail("unknown critical chunk " + std::string(type));
    }
  }
  if (!seenEnd) return fail("file cut short");
  if (h.colour == 3) {
    if (palette.empty()) return fail("palette missing");
    // tRNS may be shorter than the palette; the remaining colours stay opaque.
    for (size_t i = 0; i < transparent.size() && i < palette.size(); ++i) palette[i][3] = static_cast<uint8_t>(transparent[i]);
  }
  const size_t row = h.RowBytes();
  std::vector<uint8_t> raw((row + 1) * h.height);
  if (!Inflate(data, raw, error) || !Unfilter(raw, h, error)) return fail(error);

  // A colour key of grey or RGB pictures: that exact sample value is transparent.
  const auto key = [&](int i) -> int {
    // Key samples take two bytes each, high byte first, whatever the depth. The result -1 means no
    // key, since no sample is negative.
    const size_t need = h.colour == 0 ? 2 : 6;
    if (transparent.size() < need || (h.colour != 0 && h.colour != 2)) return -1;
    return (static_cast<uint8_t>(transparent[2 * i]) << 8) | static_cast<uint8_t>(transparent[2 * i + 1]);
  };
  const int keyR = key(0), keyG = h.colour == 2 ? key(1) : -1, keyB = h.colour == 2 ? key(2) : -1;

  auto pic = std::make_shared<Picture>(static_cast<int>(h.width), static_cast<int>(h.height));
  Picture::Pixel* out = pic->data();
  const int ch = h.Channels();
  for (uint32_t y = 0; y < h.height; ++y) {
    const uint8_t* line = raw.data() + static_cast<size_t>(y) * (row + 1) + 1;
    for (uint32_t x = 0; x < h.width; ++x) {
      Picture::Pixel& px = out[static_cast<size_t>(y) * h.width + x];
      const size_t s = static_cast<size_t>(x) * ch;
      switch (h.colour) {
        case 0: {
          unsigned v = Sample(line, s, h.depth);
          // The key is compared with the full sample, not the 8-bit one: 0x1234 and 0x1256 both
          // become 0x12, but only one of them may be the transparent value.
          px = {To8(v, h.depth), To8(v, h.depth), To8(v, h.depth), static_cast<uint8_t>(static_cast<int>(v) == keyR ? 0 : 255)};
          break;
        }
        case 2: {
          unsigned r = Sample(line, s, h.depth), g = Sample(line, s + 1, h.depth), b = Sample(line, s + 2, h.depth);
          bool clear = static_cast<int>(r) == keyR && static_cast<int>(g) == keyG && static_cast<int>(b) == keyB;
          px = {To8(r, h.depth), To8(g, h.depth), To8(b, h.depth), static_cast<uint8_t>(clear ? 0 : 255)};
          break;
        }
        case 3: {
          unsigned i = Sample(line, s, h.depth);
          // The depth can allow more indices than there are colours: 4 bits reach 15 even with a
          // palette of 10.
          if (i >= palette.size()) return fail("palette index out of range");
          px = {palette[i][0], palette[i][1], palette[i][2], palette[i][3]};
          break;
        }
        case 4: {
          uint8_t v = To8(Sample(line, s, h.depth), h.depth);
          px = {v, v, v, To8(Sample(line, s + 1, h.depth), h.depth)};
          break;
        }
        // Only colour type 6, RGBA, gets here, as ValidDepth has refused the others.
        default:
          px = {To8(Sample(line, s, h.depth), h.depth), To8(Sample(line, s + 1, h.depth), h.depth),
                To8(Sample(line, s + 2, h.depth), h.depth), To8(Sample(line, s + 3, h.depth), h.depth)};
      }
    }
  }
  return pic;
}

std::string PngCodec::Encode(const uint8_t* pixels, int width, int height, size_t stride, int channels) {
  const size_t row = static_cast<size_t>(width) * channels;
  // Each row with the "Sub" filter (the difference to the pixel on its left): smooth gradients
  // and flat panels, what the game draws, then compress well.
  std::vector<uint8_t> raw((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * stride;
    uint8_t* out = raw.data() + static_cast<size_t>(y) * (row + 1);
    out[0] = 1;
    // Differences come from the untouched input and wrap modulo 256: 4 after 250 is stored as 10,
    // and Unfilter gets 4 back from 250 + 10.
    for (size_t i = 0; i < row; ++i) out[1 + i] = static_cast<uint8_t>(in[i] - (i >= static_cast<size_t>(channels) ? in[i - channels] : 0));
  }
  // compressBound gives the worst case, so the buffer is large enough; compress2 then puts the
  // real length into packedSize, and the string is cut to it.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packedSize);

  std::string png(kSignature, 8);
  std::string header;
  PutBe32(header, static_cast<uint32_t>(width));
  PutBe32(header, static_cast<uint32_t>(height));
  header += static_cast<char>(8);
  header += static_cast<char>(channels == 4 ? 6 : 2);
  // Compression method, filter method and interlace, all 0. They complete the 13 bytes that Decode
  // demands of a header.
  header.append(3, '\0');
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

std::shared_ptr<Picture> PngCodec::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Write(LogLevel::Error, "cannot read picture " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto pic = Decode(file, &error);
  if (!pic) Log::Write(LogLevel::Error, "cannot read picture " + path + ": " + error);
  return pic;
}

// Writes to a ".part" file next to the target and renames it when complete, so a failed write
// leaves an existing file under `path` as it was.
bool PngCodec::Save(const std::string& png, const std::string& path) {
  const std::string temp = path + ".part";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(png.data(), static_cast<std::streamsize>(png.size())) || !out.flush()) {
      // Logged before the clean-up, because closing and removing may change errno.
      Log::Write(LogLevel::Error, "cannot write " + path + ": " + std::strerror(errno));
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    Log::Write(LogLevel::Error, "cannot write " + path + ": " + std::strerror(errno));
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool PngCodec::Save(const Picture& picture, const std::string& path) {
  return Save(Encode(picture.bytes(), picture.width(), picture.height(), static_cast<size_t>(picture.width()) * 4, 4), path);
}

}  // namespace bd::engine
