#pragma once
#include <string>
#include <vector>

#include "engine/core/SceneRevision.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace bd::engine {

// A label: UTF-8 text in DejaVu Sans (or Sans Bold) at fontSize canvas units, aligned in its
// rectangle, wrapped at its width unless wrapping is off. Text that does not fit still shows
// (it overflows the rectangle rather than vanishing).
class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string t) { SceneRevision::Assign(text_, std::move(t)); }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s) { SceneRevision::Assign(fontSize_, s < 1 ? 1 : s); }
  bool bold() const { return bold_; }
  void SetBold(bool b) { SceneRevision::Assign(bold_, b); }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { SceneRevision::Assign(alignment_, a); }
  bool wrap() const { return wrap_; }
  void SetWrap(bool w) { SceneRevision::Assign(wrap_, w); }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s) { SceneRevision::Assign(lineSpacing_, s > 0 ? s : 1); }

  // Width of the widest line without wrapping, in canvas units.
  float preferredWidth() const;
  // Height of the text wrapped at the current width, in canvas units.
  float preferredHeight() const;

  // Used by input fields: draw a caret before the code point at `index` (-1: none), keep it
  // in view when the line is wider than the rectangle.
  void SetCaret(int index, bool visible, Color color, float width);

  void Populate(DrawList& list, const DrawContext& ctx) override;

 private:
  const std::vector<TextLayout::Line>& Lines(int pixelSize, float wrapWidth);

  std::string text_;
  int fontSize_ = 32;
  bool bold_ = false;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool wrap_ = true;
  float lineSpacing_ = 1;
  int caretIndex_ = -1;
  bool caretVisible_ = false;
  Color caretColor_{1, 1, 1, 1};
  float caretWidth_ = 3;

  // The last layout, reused while nothing that shapes it changes.
  struct Cache {
    std::string text;
    int pixelSize = -1;
    bool bold = false, wrap = false;
    float width = -1;
    void* measurer = nullptr;
    std::vector<TextLayout::Line> lines;
  } cache_;
};

}  // namespace bd::engine
