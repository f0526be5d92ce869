// Our PNG reader and writer: what we write reads back the same in our reader and in SDL_image
// (a second, independent reader); files of every pixel format, row filter and transparency are
// read to the right pixels; broken files are refused, never read half.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/PngCodec.h"

namespace bd::test {
namespace {

using engine::Picture;
using engine::PngCodec;
using Px = Picture::Pixel;

// A PNG put together by hand from its parts, so that each case says exactly what the file holds.
struct RawPng {
  // File() writes these fields as they stand, so a case can declare a size or format that its rows
  // do not match.
  uint32_t width = 1, height = 1;
  uint8_t depth = 8, colour = 6, interlace = 0;
  std::string rows;  // filter byte first in each row
  std::vector<std::pair<std::string, std::string>> before;  // chunks before the data (PLTE, tRNS)
  bool badCrc = false;
  size_t cutAt = 0;  // file cut to this many bytes, when set

  // PNG numbers go most significant byte first: 258 becomes 0, 0, 1, 2.
  static void Be32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
  }
  // The length counts the data alone, while the checksum covers type and data. With bad set, only
  // the lowest bit of the checksum is flipped and the rest of the chunk stays correct.
  static void Chunk(std::string& out, const std::string& type, const std::string& data, bool bad = false) {
    Be32(out, static_cast<uint32_t>(data.size()));
    std::string td = type + data;
    out += td;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()));
    Be32(out, static_cast<uint32_t>(crc) ^ (bad ? 1u : 0u));
  }
  // Puts the parts in the order PNG asks for: signature, IHDR, then the extra chunks, since a
  // palette and its transparency must come before the pixel data, then IDAT and IEND.
  std::string File() const {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colour);
    // The compression and filter methods, for which PNG defines only 0.
    ihdr += std::string(2, '\0');
    ihdr += static_cast<char>(interlace);
    Chunk(out, "IHDR", ihdr, badCrc);
    for (const auto& [type, data] : before) Chunk(out, type, data);
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    // compress() has replaced the worst-case size with the real one; without the cut the chunk
    // would end in leftover zero bytes.
    packed.resize(size);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", "");
    return cutAt ? out.substr(0, cutAt) : out;
  }
};

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// The rows are taken as already filtered and packed, so the caller supplies the filter byte of
// each row and the bit layout.
RawPng Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, std::string rows) {
  RawPng p;
  p.width = width;
  p.height = height;
  p.depth = depth;
  p.colour = colour;
  p.rows = std::move(rows);
  return p;
}

TEST(PngCodecTest, ReadsEveryPixelFormatAndFilter) {
  struct Case {
    const char* name;
    RawPng png;
    std::vector<Px> want;
  };
  std::vector<Case> cases;
  // Pixels are packed from the highest bit down, and a 1 bit is full white, 255.
  cases.push_back({"grey 1 bit", Png(8, 1, 1, 0, Bytes({0, 0b10100001})),
                   {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                    {0, 0, 0, 255}, {255, 255, 255, 255}}});
  // Four bits scale by 17 so that 15 reaches 255: 0xF becomes 255 and 0x5 becomes 85.
  cases.push_back({"grey 4 bit", Png(2, 1, 4, 0, Bytes({0, 0xF5})), {{255, 255, 255, 255}, {85, 85, 85, 255}}});
  // 0x8001 gives 128 whether the high byte is taken or 32769 / 257 = 127.5 is rounded up.
  cases.push_back({"grey 16 bit", Png(1, 1, 16, 0, Bytes({0, 0x80, 0x01})), {{128, 128, 128, 255}}});
  {
    RawPng key = Png(2, 1, 8, 0, Bytes({0, 7, 9}));
    // The key is a 16-bit number even for 8-bit samples, hence the leading 0. The matching pixel
    // keeps its grey and loses only its alpha.
    key.before = {{"tRNS", Bytes({0, 7})}};
    cases.push_back({"grey with a colour key", key, {{7, 7, 7, 0}, {9, 9, 9, 255}}});
  }
  cases.push_back({"grey and alpha", Png(1, 1, 8, 4, Bytes({0, 200, 100})), {{200, 200, 200, 100}}});
  cases.push_back({"rgb 16 bit", Png(1, 1, 16, 2, Bytes({0, 1, 0, 2, 0, 3, 0})), {{1, 2, 3, 255}}});
  {
    // The second pixel differs from the key in blue alone, so a match on part of the colour would
    // show up.
    RawPng key = Png(2, 1, 8, 2, Bytes({0, 1, 2, 3, 1, 2, 4}));
    key.before = {{"tRNS", Bytes({0, 1, 0, 2, 0, 3})}};
    cases.push_back({"rgb with a colour key", key, {{1, 2, 3, 0}, {1, 2, 4, 255}}});
  }
  {
    // The byte holds the indices 0, 1, 2 and 3, two bits each. The transparency list covers only
    // the first two palette entries; the others must come out opaque.
    RawPng pal = Png(4, 1, 2, 3, Bytes({0, 0b00011011}));
    pal.before = {{"PLTE", Bytes({10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3})}, {"tRNS", Bytes({0, 128})}};
    cases.push_back({"palette 2 bit with alpha", pal, {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {1, 2, 3, 255}}});
  }
  // A 2 x 2 RGBA picture of A B / C D written with each filter on its second row (and Sub on
  // the first): A=(10,20,30,40) B=(50,60,70,80) C=(15,25,35,45) D=(100,110,120,130).
  const std::vector<Px> abcd = {{10, 20, 30, 40}, {50, 60, 70, 80}, {15, 25, 35, 45}, {100, 110, 120, 130}};
  // Sub stores the difference from the pixel to the left: B - A is 40 in all four channels, and A,
  // with nothing to its left, is stored whole.
  const std::string first = Bytes({1, 10, 20, 30, 40, 40, 40, 40, 40});
  cases.push_back({"none", Png(2, 2, 8, 6, first + Bytes({0, 15, 25, 35, 45, 100, 110, 120, 130})), abcd});
  // Up stores the difference from the pixel above: C - A is 5 and D - B is 50 in each channel.
  cases.push_back({"up", Png(2, 2, 8, 6, first + Bytes({2, 5, 5, 5, 5, 50, 50, 50, 50})), abcd});
  // Average: C - A/2, D - (C + B)/2 = 100 - 32, 110 - 42, 120 - 52, 130 - 62.
  cases.push_back({"average", Png(2, 2, 8, 6, first + Bytes({3, 10, 15, 20, 25, 68, 68, 68, 68})), abcd});
  // Paeth: C's predictor is B's neighbour above (A); D's is the nearest of C, B, A to C + B - A.
  cases.push_back({"paeth", Png(2, 2, 8, 6, first + Bytes({4, 5, 5, 5, 5, 50, 50, 50, 50})), abcd});
  for (const Case& c : cases) {
    std::string error;
    auto pic = PngCodec::Decode(c.png.File(), &error);
    ASSERT_TRUE(pic) << c.name << ": " << error;
    // Must stop the test on a mismatch, because the loop below indexes the decoded pixels by the
    // expected count.
    ASSERT_EQ(static_cast<size_t>(pic->width()) * pic->height(), c.want.size()) << c.name;
    for (size_t i = 0; i < c.want.size(); ++i) {
      const Px got = pic->data()[i];
      EXPECT_EQ(got, c.want[i]) << c.name << " pixel " << i << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                << int(got.a);
    }
  }
}

TEST(PngCodecTest, RefusesBrokenFiles) {
  const RawPng good = Png(1, 1, 8, 6, Bytes({0, 1, 2, 3, 4}));
  // If the unspoilt file were refused, the refusals below would prove nothing.
  ASSERT_TRUE(PngCodec::Decode(good.File()));
  struct Case {
    const char* name;
    std::string file;
  };
  RawPng crc = good, cut = good, interlaced = good, tooBig = good, longRows = good, index = good, depth = good, filter = good;
  crc.badCrc = true;
  // An empty chunk takes 12 bytes: 4 for the length, 4 for the type and 4 for the checksum.
  cut.cutAt = good.File().size() - 12;  // no end chunk
  interlaced.interlace = 1;
  // 65536 x 65536 is 2^32 pixels, a product that wraps to 0 in 32 bits, so a limit checked in that
  // width would not catch it.
  tooBig.width = tooBig.height = 1u << 16;
  longRows.rows += Bytes({0, 1, 2, 3, 4});
  index.colour = 3;
  index.depth = 8;
  // Six palette bytes make two colours, so 2 is the first index past the end.
  index.rows = Bytes({0, 2});
  index.before = {{"PLTE", Bytes({1, 2, 3, 4, 5, 6})}};
  depth.depth = 4;
  // PNG defines row filters 0 to 4.
  filter.rows[0] = 9;
  std::string unknownCritical = good.File();
  {
    std::string extra;
    RawPng::Chunk(extra, "ABCD", "x");
    // Goes right after IHDR: 8 bytes of signature, then 4 + 4 + 13 + 4 = 25 for that chunk. The
    // capital first letter marks the type as critical, so a reader that does not know it may not
    // skip it; the checksum is correct, which leaves the type as the only fault.
    unknownCritical.insert(8 + 25, extra);
  }
  const Case cases[] = {
      {"not a png", "GIF89a....."},
      {"empty", ""},
      {"checksum", crc.File()},
      {"cut short", cut.File()},
      {"interlaced", interlaced.File()},
      {"too large", tooBig.File()},
      {"more data than rows", longRows.File()},
      {"palette index past the palette", index.File()},
      {"rgba at 4 bits", depth.File()},
      {"unknown filter", filter.File()},
      {"unknown critical chunk", unknownCritical},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(PngCodec::Decode(c.file, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

class PngRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// Every byte value in every channel, edges of rows included.
Picture Varied(int w, int h) {
  // Alpha is 0 along the top row and left column while colour remains there, so a codec that drops
  // the colour of invisible pixels fails the comparison.
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Set(x, y, {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(255 - x * 3), static_cast<uint8_t>(y * 11), static_cast<uint8_t>((x * y) & 255)});
  return p;
}

TEST_F(PngRoundTripTest, WrittenPicturesReadBackTheSameHereAndInSdlImage) {
  const Picture p = Varied(37, 29);
  const std::string path = (dir / "p.png").string();
  ASSERT_TRUE(PngCodec::Save(p, path));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  auto back = PngCodec::Load(path);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 37);
  ASSERT_EQ(back->height(), 29);
  SDL_Surface* raw = IMG_Load(path.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  // RGBA32 means the bytes R, G, B, A in memory on any machine, which the byte-wise reading below
  // relies on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  int wrong = 0;
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 37; ++x) {
      // Rows are stepped by pitch, since SDL may pad them beyond 37 x 4 bytes.
      const uint8_t* q = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      const Px theirs{q[0], q[1], q[2], q[3]};
      if (back->At(x, y) != p.At(x, y) || theirs != p.At(x, y)) ++wrong;
    }
  SDL_FreeSurface(s);
  EXPECT_EQ(wrong, 0);
}

TEST_F(PngRoundTripTest, ReadsWhatSdlImageWrites) {
  const Picture p = Varied(20, 13);
  // SDL borrows these pixels instead of copying them, so p has to outlive the surface. The pitch
  // is 20 x 4 = 80 bytes.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.bytes()), 20, 13, 32, 80, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  const std::string path = (dir / "theirs.png").string();
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  auto back = PngCodec::Load(path);
  ASSERT_TRUE(back);
  int wrong = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 20; ++x) wrong += back->At(x, y) != p.At(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(PngRoundTripTest, AFileThatCannotBeWrittenLeavesNothing) {
  const std::string path = (dir / "no-such-folder" / "p.png").string();
  EXPECT_FALSE(PngCodec::Save(Varied(2, 2), path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(PngCodec::Load((dir / "missing.png").string()));
}

}  // namespace
}  // namespace bd::test
