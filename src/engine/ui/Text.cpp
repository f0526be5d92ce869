/*
 * Measures a text and draws it with an optional caret. Populate breaks the text at the pixel size
 * it will have on screen, aligns the lines inside the rectangle and maps text pixels back through
 * local units to the screen. Line breaks are cached between draws, while the preferred sizes are
 * measured anew at the unscaled font size.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Utf8.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

float Text::preferredWidth() const {
  return TextLayout::PreferredWidth(text_, fontSize_, bold_, TextMeasurer::Current());
}

// Breaks at the rectangle's current width, so a wrapped text's height depends on the width it has
// when asked.
float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  float width = rt ? rt->rect().width : 0;
  auto& m = TextMeasurer::Current();
  auto lines = TextLayout::Break(text_, fontSize_, bold_, width, wrap_, m);
  return TextLayout::BlockHeight(lines.size(), fontSize_, bold_, lineSpacing_, m);
}

void Text::SetCaret(int index, bool visible, Color color, float width) {
  caretIndex_ = index;
  caretVisible_ = visible;
  caretColor_ = color;
  caretWidth_ = width;
}

const std::vector<TextLayout::Line>& Text::Lines(int pixelSize, float wrapWidth) {
  TextMeasurer& m = TextMeasurer::Current();
  // The width matters only when wrapping, and the tolerance keeps tiny rounding differences from
  // forcing a new break. Line spacing is not part of the key, because it does not affect where
  // lines break. The returned reference shows new content after a later call rebuilds the cache.
  if (cache_.pixelSize != pixelSize || cache_.bold != bold_ || cache_.wrap != wrap_ || cache_.measurer != &m ||
      (wrap_ && std::fabs(cache_.width - wrapWidth) > 0.01f) || cache_.text != text_) {
    cache_.text = text_;
    cache_.pixelSize = pixelSize;
    cache_.bold = bold_;
    cache_.wrap = wrap_;
    cache_.width = wrapWidth;
    cache_.measurer = &m;
    cache_.lines = TextLayout::Break(text_, pixelSize, bold_, wrapWidth, wrap_, m);
  }
  return cache_.lines;
}

void Text::Populate(DrawList& list, const DrawContext& ctx) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Color c = EffectiveColor(ctx.alpha);
  bool caret = caretIndex_ >= 0 && caretVisible_;
  // An empty text still goes on when it has a visible caret to draw.
  if (c.a <= 0 || (text_.empty() && !caret)) return;
  float cs = ctx.canvasScale > 0 ? ctx.canvasScale : 1;
  // Rounding to whole pixels is made up for by k: size 15 at scale 1.5 becomes 23 pixels, and
  // those 23 pixels map back to exactly 15 units.
  int px = std::max(1, static_cast<int>(std::lround(fontSize_ * cs)));
  // Lay out in pixels of the rendered size, then map each text pixel back to local units.
  float k = fontSize_ / static_cast<float>(px);  // local units per text pixel
  Rect r = rt->rect();
  float availW = r.width / k, availH = r.height / k;
  const auto& lines = Lines(px, availW);
  TextMeasurer& m = TextMeasurer::Current();
  float skip = m.LineSkip(px, bold_) * lineSpacing_;
  float blockH = TextLayout::BlockHeight(lines.size(), px, bold_, lineSpacing_, m);
  // Negative when the block is taller than the rectangle; a fraction of 0.5 then lets it spill
  // equally over both ends.
  float top = (availH - blockH) * VerticalFractionFromTop(alignment_);
  const Affine2& M = ctx.localToScreen;
  Vec2 stepX = M.ApplyVector({k, 0}), stepY = M.ApplyVector({0, -k});
  auto toScreen = [&](float x, float y) { return M.Apply({r.xMin() + x * k, r.yMax() - y * k}); };

  size_t caretLine = 0, caretInLine = 0;
  if (caret) {
    // The caret's code point index counted through the lines (line breaks drop one space or newline).
    size_t remaining = static_cast<size_t>(caretIndex_);
    // For "hello" and "world" on two lines, index 8 passes 5 characters and the dropped break,
    // leaving 2 in the second line; index 5 stays at the end of the first. The last line takes
    // whatever remains.
    for (caretLine = 0; caretLine + 1 < lines.size(); ++caretLine) {
      size_t len = Utf8::Length(lines[caretLine].text);
      if (remaining <= len) break;
      remaining -= len + 1;
    }
    caretInLine = remaining;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    float x = (availW - line.width) * HorizontalFraction(alignment_);
    float caretX = 0;
    if (caret && i == caretLine) {
      std::string_view lt = line.text;
      // The index counts code points but substr needs bytes, hence the conversion. In an overlong
      // line, a caret at 130 with width 2 in 100 available pixels shifts the line to -32, so the
      // caret ends at the right edge.
      caretX = m.Width(lt.substr(0, Utf8::OffsetOf(lt, caretInLine)), px, bold_);
      // Keep the caret inside the rectangle when the line is too long for it.
      if (line.width > availW) x = std::min(0.0f, availW - caretX - caretWidth_ / k);
    }
    float y = top + i * skip;
    list.AddText(line.text, px, bold_, c, toScreen(x, y), stepX, stepY);
    if (caret && i == caretLine) {
      // At least one text pixel wide, so that a thin caret does not vanish at small scales.
      float cx = x + caretX, h = m.LineHeight(px, bold_), w = std::max(1.0f, caretWidth_ / k);
      Vec2 corners[4] = {toScreen(cx, y), toScreen(cx + w, y), toScreen(cx + w, y + h), toScreen(cx, y + h)};
      Color cc = caretColor_;
      cc.a *= ctx.alpha;
      list.AddQuad(nullptr, corners, 0, 0, 1, 1, cc);
    }
  }
}

}  // namespace bd::engine
