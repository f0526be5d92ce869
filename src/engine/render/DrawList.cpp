/*
 * Records a frame as commands that point into shared vertex, index and clip arrays. Reset must
 * open each frame, as it empties those arrays and drops the current clip and source. SetClip and
 * SetSource change only state, which Push copies into later commands, so they must come before the
 * Add calls they apply to.
 */
#include "engine/render/DrawList.h"

#include <cmath>

namespace bd::engine {

void DrawList::Reset(int width, int height) {
  width_ = width;
  height_ = height;
  commands_.clear();
  vertices_.clear();
  indices_.clear();
  clipRects_.clear();
  sources_.clear();
  clip_ = -1;
  source_ = nullptr;
}

void DrawList::SetClip(std::optional<Rect> clip) {
  if (!clip) {
    clip_ = -1;
    return;
  }
  // Setting the current clip again reuses its entry, so a run of equal clips stores one rectangle.
  if (clip_ >= 0 && clipRects_[static_cast<size_t>(clip_)] == *clip) return;
  clipRects_.push_back(*clip);
  clip_ = static_cast<int>(clipRects_.size()) - 1;
}

// The returned reference points into commands_, so it holds only until the next Push.
DrawCommand& DrawList::Push(DrawCommand::Kind kind) {
  if (source_ && (sources_.empty() || sources_.back() != source_)) sources_.push_back(source_);
  DrawCommand& c = commands_.emplace_back();
  c.kind = kind;
  c.clip = clip_;
  c.source = source_;
  return c;
}

void DrawList::AddQuad(PicturePtr picture, const Vec2 corners[4], float u0, float v0, float u1, float v1, Color color) {
  // Leaving before Push means an invisible quad records neither a command nor its source.
  if (color.a <= 0) return;
  DrawCommand& c = Push(DrawCommand::Kind::Quad);
  c.picture = std::move(picture);
  for (int i = 0; i < 4; ++i) c.corners[i] = corners[i];
  c.u0 = u0, c.v0 = v0, c.u1 = u1, c.v1 = v1;
  c.color = color;
}

void DrawList::AddRect(Rect r, Color color) {
  Vec2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
  AddQuad(nullptr, corners, 0, 0, 1, 1, color);
}

void DrawList::AddMesh(PicturePtr picture, const std::vector<DrawVertex>& vertices, const std::vector<int>& indices) {
  if (vertices.empty() || indices.empty()) return;
  DrawCommand& c = Push(DrawCommand::Kind::Mesh);
  c.picture = std::move(picture);
  // Taken before the insert: with 10 vertices already stored, the mesh's index 2 becomes 12.
  int base = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  c.firstIndex = static_cast<int>(indices_.size());
  c.indexCount = static_cast<int>(indices.size());
  for (int i : indices) indices_.push_back(base + i);
}

std::span<const int> DrawList::MeshIndices(const DrawCommand& c) const {
  if (c.kind != DrawCommand::Kind::Mesh || c.firstIndex < 0 || c.indexCount <= 0 ||
      static_cast<size_t>(c.firstIndex) + static_cast<size_t>(c.indexCount) > indices_.size())
    return {};
  return {indices_.data() + c.firstIndex, static_cast<size_t>(c.indexCount)};
}

// A text command reuses the corners: 0 is the origin, 1 and 2 the steps for one text pixel along
// and down the line.
void DrawList::AddText(std::string text, int pixelSize, bool bold, Color color, Vec2 origin, Vec2 stepX, Vec2 stepY) {
  if (text.empty() || color.a <= 0 || pixelSize <= 0) return;
  DrawCommand& c = Push(DrawCommand::Kind::Text);
  c.text = std::move(text);
  c.pixelSize = pixelSize;
  c.bold = bold;
  c.color = color;
  c.corners[0] = origin;
  c.corners[1] = stepX;
  c.corners[2] = stepY;
}

}  // namespace bd::engine
