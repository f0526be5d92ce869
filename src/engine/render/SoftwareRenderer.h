#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/CanvasImage.h"
#include "engine/render/DrawList.h"
#include "engine/render/SoftwareCanvas.h"

namespace bd::engine {

// Plays draw lists with our own rasteriser on 32-bit pixels that keep their contents between
// frames (a window's surface, a plain buffer): letterboxes the 9:16 viewport into the output,
// keeps pictures as premultiplied copies (reduced when drawn small) and text lines as one byte
// of coverage a pixel, and can paint only what changed since the frame shown.
class SoftwareRenderer {
 public:
  // Renders a line of text as coverage; false when it cannot (no font).
  using TextRasterizer = std::function<bool(const std::string& text, int pixelSize, bool bold, CoverageImage& out)>;

  explicit SoftwareRenderer(TextRasterizer rasterizer);

  // The pixels to draw on (0xXXRRGGBB, `pitch` bytes a row), not owned.
  void SetTarget(uint32_t* pixels, int width, int height, size_t pitch) { canvas_.SetTarget(pixels, width, height, pitch); }
  // Clears the whole output and draws the frame into its letterboxed viewport.
  void Render(const DrawList& frame);
  // Paints only where `now` differs from `before`, which must be what the target shows; the
  // whole frame when most of it changed. False when nothing changed: nothing was painted.
  bool RenderChanges(const DrawList& now, const DrawList& before);
  // The output areas the last paint changed; one area of the whole output after a whole paint.
  const std::vector<PixelRect>& paintedAreas() const { return painted_; }

  size_t pictureCopyCount() const { return pictures_.size(); }
  size_t textLineCount() const { return texts_.size(); }
  // Bytes held by the copies of pictures and text lines.
  size_t copyBytes() const;
  // After the next frame, drops the copies that frame did not use (a new screen came).
  void ReleaseUnseenAfterNextFrame() { releaseUnseen_ = true; }
  bool HasCopyOf(const Picture& picture) const { return pictures_.count(picture.id()) != 0; }
  // Picture pixels per kept pixel of a picture's copy, each way; 0 when it has none.
  int ReductionOf(const Picture& picture) const;

 private:
  struct PictureCopy {
    CanvasImage image;
    std::weak_ptr<const Picture> picture;
    uint64_t lastUse = 0;
    uint64_t madeAt = 0;
    int shrink = 1;
    bool released = false;  // the picture's own pixels let go
  };
  struct TextLine {
    CoverageImage coverage;
    uint64_t lastUse = 0;
  };
  const CanvasImage* CopyOf(const PicturePtr& picture, float drawnScale);
  // A copy drawn at `shrink`: its use noted, the picture's own pixels let go once it settled.
  void Used(PictureCopy& copy, const Picture& picture, int shrink);
  // The copies a command out of sight already has are kept as if it were drawn; none is made.
  void KeepCopies(const DrawCommand& cmd);
  const TextLine* LineOf(const DrawCommand& text);
  Vec2 TextSize(const DrawCommand& c);
  void BeginFrame(const DrawList& frame);
  void EndFrame();
  // Plays the commands in order from `first` (those before it only keep their copies); with
  // `bounds`, only those whose bounds meet `area` (output pixels).
  void DrawCommands(const DrawList& frame, const PixelRect& area, const std::vector<Rect>* bounds, size_t first);
  // The last command that covers `area` (output pixels) with opaque pixels, under which nothing
  // drawn earlier shows; the command count when none does.
  size_t LastCover(const DrawList& frame, const PixelRect& area);
  // Whether a command is an unturned, unclipped, opaque rectangle over all of `area`.
  bool Covers(const DrawCommand& c, const PixelRect& area);
  // Whether a quad or text lies wholly outside the clip, judged before its picture is painted or
  // its text made.
  bool OutOfSight(const DrawCommand& cmd) const;
  // A frame rectangle in output pixels (widened to whole pixels), inside the viewport.
  PixelRect ToOutput(const Rect& r) const;
  void DropUnseenFor(uint64_t pictureFrames, uint64_t textFrames);
  void Evict();
  void KeepWithinBudget();

  TextRasterizer rasterizer_;
  SoftwareCanvas canvas_;
  std::unordered_map<uint64_t, PictureCopy> pictures_;
  std::unordered_map<std::string, TextLine> texts_;
  std::vector<uint8_t> scratch_;
  std::vector<PixelRect> painted_;
  PixelRect viewport_;
  float sx_ = 1, sy_ = 1;
  uint64_t frame_ = 0;
  bool releaseUnseen_ = false;
};

}  // namespace bd::engine
