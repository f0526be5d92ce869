/*
 * Splits label text into measured lines and works out how much room they take. Break cuts the text
 * at line feeds and, when wrapping, hands each paragraph to BreakParagraph, which fills lines word
 * by word. Widths come from the measurer passed in, so the same one must be used for drawing to
 * match.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>

#include "engine/render/Utf8.h"

namespace bd::engine {

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void BreakParagraph(std::string_view para, int size, bool bold, float maxWidth, TextMeasurer& m,
                    std::vector<TextLayout::Line>& out) {
  std::string line;
  auto push = [&](std::string_view s) { out.push_back({std::string(s), m.Width(s, size, bold)}); };
  size_t i = 0;
  while (i < para.size()) {
    size_t sp = para.find(' ', i);
    size_t end = sp == std::string_view::npos ? para.size() : sp;
    std::string_view word = para.substr(i, end - i);
    std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
    // An empty word on an empty line comes from a leading space; it is taken without adding
    // anything, so wrapped lines lose their leading spaces.
    if (m.Width(candidate, size, bold) <= maxWidth || (line.empty() && word.empty())) {
      line = std::move(candidate);
    } else {
      if (!line.empty()) push(TrimRight(line));
      line.clear();
      // A word too wide for a line of its own is cut between characters.
      std::string piece;
      // At 10 pixels a character and a limit of 50, "ab cdefghi" gives "ab", "cdefg" and "hi".
      size_t k = 0;
      while (k < word.size()) {
        size_t before = k;
        Utf8::Decode(word, k);
        std::string next = piece + std::string(word.substr(before, k - before));
        // A line takes at least one character even if that alone is too wide; otherwise an empty
        // line would come out before it.
        if (!piece.empty() && m.Width(next, size, bold) > maxWidth) {
          push(piece);
          piece = std::string(word.substr(before, k - before));
        } else {
          piece = std::move(next);
        }
      }
      // The remainder stays open, so the following words can still join it.
      line = std::move(piece);
    }
    if (sp == std::string_view::npos) break;
    i = sp + 1;
  }
  // Runs for an empty paragraph too, so a blank line in the text keeps its place.
  push(TrimRight(line));
}

}  // namespace

std::vector<TextLayout::Line> TextLayout::Break(std::string_view text, int pixelSize, bool bold, float maxWidth, bool wrap,
                                                TextMeasurer& m) {
  std::vector<Line> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (wrap && maxWidth > 0) BreakParagraph(para, pixelSize, bold, maxWidth, m, out);
    else out.push_back({std::string(para), m.Width(para, pixelSize, bold)});
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

float TextLayout::PreferredWidth(std::string_view text, int pixelSize, bool bold, TextMeasurer& m) {
  float w = 0;
  for (auto& l : Break(text, pixelSize, bold, 0, false, m)) w = std::max(w, l.width);
  return w;
}

float TextLayout::BlockHeight(size_t lines, int pixelSize, bool bold, float lineSpacing, TextMeasurer& m) {
  if (lines == 0) return 0;
  // Spacing applies only between lines: 3 lines with a skip of 20, a spacing of 1 and a height of
  // 24 take 64.
  return (lines - 1) * m.LineSkip(pixelSize, bold) * lineSpacing + m.LineHeight(pixelSize, bold);
}

}  // namespace bd::engine
