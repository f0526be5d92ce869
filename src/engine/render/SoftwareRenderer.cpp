#include "engine/render/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/render/CopyKeeping.h"
#include "engine/render/FrameChanges.h"
#include "engine/render/PictureReduction.h"
#include "engine/render/Screen.h"

namespace bd::engine {

namespace {
// A reduced copy may soon be wanted bigger (a wheel growing in passes every size on its way):
// the picture keeps its own pixels until such a copy has served this many frames, so that it
// is not painted again for each size (a hitch of tens of milliseconds each time).
constexpr uint64_t kSettleFrames = 30;
}  // namespace

SoftwareRenderer::SoftwareRenderer(TextRasterizer rasterizer) : rasterizer_(std::move(rasterizer)) {}

size_t SoftwareRenderer::copyBytes() const {
  size_t n = 0;
  for (const auto& [id, p] : pictures_) n += p.image.byteSize();
  for (const auto& [key, t] : texts_) n += t.coverage.byteSize();
  return n;
}

int SoftwareRenderer::ReductionOf(const Picture& picture) const {
  auto it = pictures_.find(picture.id());
  return it == pictures_.end() ? 0 : it->second.shrink;
}

void SoftwareRenderer::Used(PictureCopy& copy, const Picture& picture, int shrink) {
  copy.lastUse = frame_;
  if (!copy.released && frame_ - copy.madeAt >= kSettleFrames) {
    picture.ReleasePixels();
    copy.released = shrink == 1;
  }
}

void SoftwareRenderer::KeepCopies(const DrawCommand& cmd) {
  if (cmd.kind == DrawCommand::Kind::Quad && cmd.picture) {
    auto it = pictures_.find(cmd.picture->id());
    if (it != pictures_.end()) Used(it->second, *cmd.picture, it->second.shrink);
  } else if (cmd.kind == DrawCommand::Kind::Text) {
    auto it = texts_.find(CopyKeeping::TextKey(cmd.text, cmd.pixelSize, cmd.bold));
    if (it != texts_.end()) it->second.lastUse = frame_;
  }
}

const CanvasImage* SoftwareRenderer::CopyOf(const PicturePtr& picture, float drawnScale) {
  // Drawn bigger later, the copy is made again at the size needed.
  const int shrink = PictureReduction::For(*picture, drawnScale);
  auto it = pictures_.find(picture->id());
  if (it != pictures_.end()) {
    PictureCopy& copy = it->second;
    if (copy.shrink <= shrink) {
      Used(copy, *picture, shrink);
      return &copy.image;
    }
    pictures_.erase(it);
  }
  PictureCopy copy;
  copy.picture = picture;
  copy.lastUse = frame_;
  copy.shrink = shrink;
  if (shrink > 1) {
    int w = 0, h = 0;
    PictureReduction::Reduce(*picture, shrink, scratch_, w, h);
    copy.image = CanvasImage::FromRgba(scratch_.data(), w, h, static_cast<size_t>(w) * 4);
    std::vector<uint8_t>().swap(scratch_);
  } else {
    copy.image = CanvasImage::FromRgba(picture->bytes(), picture->width(), picture->height(), static_cast<size_t>(picture->width()) * 4);
  }
  // The copy is what is drawn; a picture that can paint itself again need not keep its own.
  copy.madeAt = frame_;
  copy.released = shrink == 1;
  if (copy.released) picture->ReleasePixels();
  const CanvasImage* made = &(pictures_[picture->id()] = std::move(copy)).image;
  if (picture->repaintable()) KeepWithinBudget();
  return made;
}

const SoftwareRenderer::TextLine* SoftwareRenderer::LineOf(const DrawCommand& c) {
  std::string key = CopyKeeping::TextKey(c.text, c.pixelSize, c.bold);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextLine line;
    const bool drawable = rasterizer_ && rasterizer_(c.text, c.pixelSize, c.bold, line.coverage) && line.coverage.width > 0 &&
                          line.coverage.height > 0 &&
                          line.coverage.alpha.size() >= static_cast<size_t>(line.coverage.width) * line.coverage.height;
    if (!drawable) return nullptr;  // not kept: tried again when drawn again (fonts may come)
    it = texts_.emplace(std::move(key), std::move(line)).first;
  }
  it->second.lastUse = frame_;
  return &it->second;
}

Vec2 SoftwareRenderer::TextSize(const DrawCommand& c) {
  const TextLine* t = LineOf(c);
  return t ? Vec2{static_cast<float>(t->coverage.width), static_cast<float>(t->coverage.height)} : Vec2{};
}

PixelRect SoftwareRenderer::ToOutput(const Rect& r) const {
  auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  PixelRect out{clampInt(std::floor(viewport_.x0 + static_cast<double>(r.x) * sx_)),
                clampInt(std::floor(viewport_.y0 + static_cast<double>(r.y) * sy_)),
                clampInt(std::ceil(viewport_.x0 + static_cast<double>(r.xMax()) * sx_)),
                clampInt(std::ceil(viewport_.y0 + static_cast<double>(r.yMax()) * sy_))};
  if (r.Empty() || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) return {};
  return PixelRect::Intersect(out, viewport_);
}

// Dialogs wait beside the screen until they slide in: painting their pictures and making their
// texts cost the first frame some 3 ms for nothing shown.
bool SoftwareRenderer::OutOfSight(const DrawCommand& cmd) const {
  Rect reach;
  if (cmd.kind == DrawCommand::Kind::Quad) {
    Vec2 lo = cmd.corners[0], hi = cmd.corners[0];
    for (const Vec2& p : cmd.corners) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    reach = Rect::MinMax(lo, hi);
  } else if (cmd.kind == DrawCommand::Kind::Text) {
    // Its size is known only once it is made, but upright text grows right and down from its
    // origin: it can reach no further left or up than that.
    const Vec2 x = cmd.corners[1], y = cmd.corners[2];
    if (x.y != 0 || y.x != 0 || !(x.x > 0) || !(y.y > 0)) return false;
    constexpr float kFar = 1e7f;
    reach = {cmd.corners[0].x, cmd.corners[0].y, kFar, kFar};
  } else {
    return false;
  }
  if (reach.Empty() || !std::isfinite(reach.x) || !std::isfinite(reach.y) || !std::isfinite(reach.width) ||
      !std::isfinite(reach.height))
    return false;
  // ToOutput widens to whole pixels, so every pixel whose centre the command could cover is kept.
  return PixelRect::Intersect(ToOutput(reach), canvas_.clip()).Empty();
}

void SoftwareRenderer::BeginFrame(const DrawList& frame) {
  ++frame_;
  Screen::Viewport vp = Screen::Letterbox(canvas_.width(), canvas_.height());
  viewport_ = PixelRect::Intersect({vp.x, vp.y, vp.x + vp.w, vp.y + vp.h}, {0, 0, canvas_.width(), canvas_.height()});
  // The draw list was made for the viewport's size; a different one (a resize this frame) is scaled.
  sx_ = frame.width() > 0 ? static_cast<float>(vp.w) / frame.width() : 1.0f;
  sy_ = frame.height() > 0 ? static_cast<float>(vp.h) / frame.height() : 1.0f;
  canvas_.SetMapping(static_cast<float>(vp.x), static_cast<float>(vp.y), sx_, sy_);
  painted_.clear();
}

void SoftwareRenderer::EndFrame() {
  canvas_.ResetClip();
  if (releaseUnseen_) {
    releaseUnseen_ = false;
    DropUnseenFor(0, 0);  // all this frame did not draw
  }
  if (frame_ % CopyKeeping::kEvictEvery == 0) Evict();
}

void SoftwareRenderer::Render(const DrawList& frame) {
  BeginFrame(frame);
  canvas_.ResetClip();
  const size_t first = LastCover(frame, viewport_);
  if (first == frame.commands().size()) {
    canvas_.Fill({0, 0, canvas_.width(), canvas_.height()}, 0);
  } else {
    // Only the letterbox's bars show the cleared black.
    const int w = canvas_.width(), h = canvas_.height();
    for (PixelRect bar : {PixelRect{0, 0, w, viewport_.y0}, PixelRect{0, viewport_.y1, w, h},
                          PixelRect{0, viewport_.y0, viewport_.x0, viewport_.y1}, PixelRect{viewport_.x1, viewport_.y0, w, viewport_.y1}})
      if (!bar.Empty()) canvas_.Fill(bar, 0);
  }
  DrawCommands(frame, viewport_, nullptr, first == frame.commands().size() ? 0 : first);
  painted_.push_back({0, 0, canvas_.width(), canvas_.height()});
  EndFrame();
}

bool SoftwareRenderer::RenderChanges(const DrawList& now, const DrawList& before) {
  FrameChanges::TextSize textSize = [this](const DrawCommand& c) { return TextSize(c); };
  FrameChanges changes = FrameChanges::Between(before, now, textSize);
  if (changes.none()) return false;
  // A new screen lets go of what it does not draw, so it is drawn whole.
  if (changes.all || releaseUnseen_) {
    Render(now);
    return true;
  }
  BeginFrame(now);
  std::vector<Rect> bounds;
  bounds.reserve(now.commands().size());
  for (const DrawCommand& c : now.commands()) bounds.push_back(FrameChanges::Bounds(now, c, textSize));
  for (const Rect& area : changes.areas) {
    PixelRect out = ToOutput(area);
    if (out.Empty()) continue;
    // What shows through where nothing draws is the cleared black (not needed under an
    // opaque background).
    canvas_.SetClip(out);
    const size_t first = LastCover(now, out);
    if (first == now.commands().size()) canvas_.Fill(out, 0);
    DrawCommands(now, out, &bounds, first == now.commands().size() ? 0 : first);
    // Areas kept apart may still overlap once widened to whole output pixels: that only
    // presents a few pixels twice.
    painted_.push_back(out);
  }
  EndFrame();
  return true;
}

size_t SoftwareRenderer::LastCover(const DrawList& frame, const PixelRect& area) {
  const auto& commands = frame.commands();
  for (size_t i = commands.size(); i-- > 0;)
    if (Covers(commands[i], area)) return i;
  return commands.size();
}

bool SoftwareRenderer::Covers(const DrawCommand& c, const PixelRect& area) {
  if (c.kind != DrawCommand::Kind::Quad || c.clip >= 0 || c.color.a < 1) return false;
  const Vec2* k = c.corners;
  if (k[0].y != k[1].y || k[2].y != k[3].y || k[0].x != k[3].x || k[1].x != k[2].x) return false;
  // Where the canvas snaps it: its corners rounded in output pixels. Judged before its picture
  // is looked at, so no copy is made for a quad that does not cover the area.
  Vec2 lo = canvas_.Map({std::min(k[0].x, k[1].x), std::min(k[0].y, k[3].y)});
  Vec2 hi = canvas_.Map({std::max(k[0].x, k[1].x), std::max(k[0].y, k[3].y)});
  if (!(std::round(lo.x) <= area.x0 && std::round(lo.y) <= area.y0 && std::round(hi.x) >= area.x1 && std::round(hi.y) >= area.y1))
    return false;
  if (!c.picture) return true;
  const CanvasImage* image = CopyOf(c.picture, PictureReduction::DrawnScale(c, sx_, sy_));
  return image && image->opaque;
}

void SoftwareRenderer::DrawCommands(const DrawList& frame, const PixelRect& area, const std::vector<Rect>* bounds,
                                    size_t first) {
  int clip = -2;
  const auto& commands = frame.commands();
  // Hidden under an opaque cover: kept as if drawn, like what is out of sight, for when the
  // cover goes.
  for (size_t i = 0; i < first && i < commands.size(); ++i) KeepCopies(commands[i]);
  for (size_t i = first; i < commands.size(); ++i) {
    const DrawCommand& cmd = commands[i];
    if (bounds) {
      if (i >= bounds->size()) break;
      const Rect& b = (*bounds)[i];
      PixelRect bo = ToOutput(b);
      if (PixelRect::Intersect(bo, area).Empty()) continue;
    }
    if (cmd.clip != clip) {
      clip = cmd.clip;
      PixelRect r = area;
      if (clip >= 0 && static_cast<size_t>(clip) < frame.clipRects().size())
        r = PixelRect::Intersect(ToOutput(frame.clipRects()[static_cast<size_t>(clip)]), area);
      canvas_.SetClip(r);
    }
    if (canvas_.clip().Empty()) continue;
    if (OutOfSight(cmd)) {
      // Copies made earlier are kept as if drawn: one sliding out and in again is not made anew.
      KeepCopies(cmd);
      continue;
    }
    switch (cmd.kind) {
      case DrawCommand::Kind::Quad: {
        const CanvasImage* image = cmd.picture ? CopyOf(cmd.picture, PictureReduction::DrawnScale(cmd, sx_, sy_)) : nullptr;
        if (cmd.picture && !image) break;
        canvas_.DrawQuad(image, cmd.corners, cmd.u0, cmd.v0, cmd.u1, cmd.v1, cmd.color);
        break;
      }
      case DrawCommand::Kind::Mesh: {
        const CanvasImage* image = cmd.picture ? CopyOf(cmd.picture, 1) : nullptr;
        if (cmd.picture && !image) break;
        std::span<const int> indices = frame.MeshIndices(cmd);
        if (indices.empty()) break;
        canvas_.DrawTriangles(image, frame.vertices().data(), frame.vertices().size(), indices.data(), indices.size());
        break;
      }
      case DrawCommand::Kind::Text: {
        const TextLine* t = LineOf(cmd);
        if (!t) break;
        Vec2 o = cmd.corners[0], x = cmd.corners[1] * static_cast<float>(t->coverage.width),
             y = cmd.corners[2] * static_cast<float>(t->coverage.height);
        Vec2 corners[4] = {o, o + x, o + x + y, o + y};
        canvas_.DrawCoverage(t->coverage, corners, cmd.color);
        break;
      }
    }
  }
}

void SoftwareRenderer::DropUnseenFor(uint64_t pictureFrames, uint64_t textFrames) {
  // Pictures that cannot paint themselves again keep their copy: it is their only one.
  for (auto it = pictures_.begin(); it != pictures_.end();)
    if (auto picture = it->second.picture.lock(); !picture || (picture->repaintable() && frame_ - it->second.lastUse > pictureFrames))
      it = pictures_.erase(it);
    else
      ++it;
  for (auto it = texts_.begin(); it != texts_.end();)
    if (frame_ - it->second.lastUse > textFrames) it = texts_.erase(it);
    else ++it;
}

void SoftwareRenderer::KeepWithinBudget() {
  size_t bytes = 0;
  for (const auto& [id, c] : pictures_)
    if (auto picture = c.picture.lock(); picture && picture->repaintable()) bytes += c.image.byteSize();
  while (bytes > CopyKeeping::kPictureBudgetBytes) {
    auto oldest = pictures_.end();
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
      auto picture = it->second.picture.lock();
      if (!picture || !picture->repaintable() || it->second.lastUse >= frame_) continue;
      if (oldest == pictures_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest == pictures_.end()) return;  // all drawn in this frame
    bytes -= oldest->second.image.byteSize();
    pictures_.erase(oldest);
  }
}

void SoftwareRenderer::Evict() {
  DropUnseenFor(CopyKeeping::kPictureKeepFrames, CopyKeeping::kTextKeepFrames);
  // Rolling numbers and the like can make many distinct strings: drop the oldest.
  while (texts_.size() > CopyKeeping::kMaxTextLines) {
    auto oldest = std::min_element(texts_.begin(), texts_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    texts_.erase(oldest);
  }
}

}  // namespace bd::engine
