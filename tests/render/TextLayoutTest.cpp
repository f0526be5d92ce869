/*
 * Checks line breaking and block size against a fixed-width measurer, then UTF-8 coding, then the
 * approximate measurer against the real fonts. The layout cases go through Lines, which runs
 * TextLayout::Break and keeps just each line's text. The last test has to acquire the SDL runtime
 * and release it again, because the current measurer is shared state that changes with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/ApproxTextMeasurer.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Utf8.h"

namespace bd::engine {
namespace {

// Every character 10 px wide: line breaks are easy to predict.
class FixedMeasurer : public TextMeasurer {
 public:
  // Utf8::Length counts characters, so a two-byte é is 10 px wide and "ééé" is 30, which fits in
  // 40.
  float Width(std::string_view s, int, bool) override { return 10.0f * Utf8::Length(s); }
  // Differs from LineHeight on purpose: at size 20 the skip is 30 and the height 20, so a mix-up
  // of the two shows in BlockHeight.
  float LineSkip(int size, bool) override { return size * 1.5f; }
  float LineHeight(int size, bool) override { return static_cast<float>(size); }
};

std::vector<std::string> Lines(std::string_view text, float width, bool wrap = true) {
  FixedMeasurer m;
  std::vector<std::string> out;
  for (auto& l : TextLayout::Break(text, 20, false, width, wrap, m)) out.push_back(l.text);
  return out;
}

TEST(TextLayoutTest, BreaksAtSpacesAndNewlines) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    float width;
    V lines;
  };
  // At 60 px six characters fit: "a bb" is 40 px, but "a bb ccc" would be 80, so the line breaks
  // before "ccc".
  const Case cases[] = {
      {"hello world", 200, {"hello world"}},
      {"hello world", 80, {"hello", "world"}},
      {"a bb ccc dddd", 60, {"a bb", "ccc", "dddd"}},
      {"one\ntwo three", 200, {"one", "two three"}},
      {"line\r\nnext", 200, {"line", "next"}},
      {"abcdefghij", 40, {"abcd", "efgh", "ij"}},  // too long for any line: cut
      {"hi  there", 50, {"hi", "there"}},           // spaces at a break vanish
      {"", 100, {""}},
      {"trailing\n", 200, {"trailing", ""}},
      {"ééé ééé", 40, {"ééé", "ééé"}},               // characters, not bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Lines(c.text, c.width), c.lines);
  }
  EXPECT_EQ(Lines("no wrap at all here", 40, false), V{"no wrap at all here"});
}

TEST(TextLayoutTest, PreferredWidthIsTheWidestLineAndHeightCountsLines) {
  FixedMeasurer m;
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("ab\nabcd\nabc", 20, false, m), 40);
  // Three lines take two skips of 30 and one height of 20, so 80. The same sum for zero lines
  // would give -10, hence the separate check for 0.
  EXPECT_FLOAT_EQ(TextLayout::BlockHeight(3, 20, false, 1.0f, m), 2 * 30 + 20);
  EXPECT_FLOAT_EQ(TextLayout::BlockHeight(0, 20, false, 1.0f, m), 0);
}

TEST(Utf8Test, DecodesEncodesAndSurvivesBrokenBytes) {
  std::string s;
  for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) Utf8::Append(s, cp);
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8::Length(s), 4u);
  // Character 2 starts after one byte for A and two for é.
  EXPECT_EQ(Utf8::OffsetOf(s, 2), 3u);
  size_t i = 1;
  EXPECT_EQ(Utf8::Decode(s, i), 0xE9u);
  EXPECT_EQ(i, 3u);
  // Truncated and stray continuation bytes decode one byte at a time.
  std::string bad = "\xE2\x82";
  EXPECT_EQ(Utf8::Length(bad), 2u);
  size_t j = 0;
  // A broken byte gives the replacement character and moves the index by one, so a decoding loop
  // still advances.
  EXPECT_EQ(Utf8::Decode("\x80z", j), 0xFFFDu);
  EXPECT_EQ(j, 1u);
}

TEST(TextMeasurerTest, ApproximationTracksTheRealFont) {
  std::string error;
  ASSERT_TRUE(SdlRuntime::Acquire(false, &error)) << error;
  SdlFontCache* fonts = SdlRuntime::Fonts();
  ASSERT_NE(fonts, nullptr);
  ASSERT_TRUE(fonts->ok()) << "DejaVu fonts missing";
  ApproxTextMeasurer approx;
  for (bool bold : {false, true})
    for (const char* s : {"Hello World", "STAGE 3", "12,480", "$25.50", "Email or Password error", "Tap to throw."}) {
      SCOPED_TRACE(s);
      float real = fonts->Width(s, 32, bold), guess = approx.Width(s, 32, bold);
      // A real width of 100 px allows a difference of 6; the fixed 2 px keeps short strings from
      // needing a near-exact match.
      EXPECT_NEAR(guess, real, real * 0.04f + 2);
    }
  EXPECT_NEAR(approx.LineSkip(32, false), fonts->LineSkip(32, false), 2);
  // The installed measurer is the font one while the runtime runs.
  EXPECT_EQ(&TextMeasurer::Current(), fonts);
  SdlRuntime::Release(false);
  EXPECT_EQ(&TextMeasurer::Current(), &ApproxTextMeasurer::Instance());
}

}  // namespace
}  // namespace bd::engine
