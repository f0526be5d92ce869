/*
 * Finds the screen areas to repaint by comparing two draw lists. Between pairs up commands with
 * Same, collects the Bounds of each one that differs in a list of dirty rectangles, then joins
 * rectangles until few are left. Where a size or shape is unknown, Bounds answers with the whole
 * frame, so the result may be too large but does not miss a change. Both lists must stay unchanged
 * during the call.
 */
#include "engine/render/FrameChanges.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bd::engine {

namespace {

// Smoothing and rounding reach a pixel or so past a shape's exact outline.
constexpr float kMargin = 2;

// Starting from an inverted box lets the first point set both ends; n must be at least 1, or the
// box stays inverted.
Rect Around(const Vec2* points, size_t n) {
  Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, hi = -lo;
  for (size_t i = 0; i < n; ++i) {
    lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y)};
    hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y)};
  }
  return Rect::MinMax(lo, hi);
}

// Widened to whole pixels and kept inside the frame.
Rect Snapped(Rect r, const DrawList& list) {
  // A span from 10.3 to 20.5 becomes 8 to 23: the margin gives 8.3 and 22.5, then both ends round
  // outwards.
  float x0 = std::max(0.0f, std::floor(r.x - kMargin)), y0 = std::max(0.0f, std::floor(r.y - kMargin));
  float x1 = std::min(static_cast<float>(list.width()), std::ceil(r.xMax() + kMargin));
  float y1 = std::min(static_cast<float>(list.height()), std::ceil(r.yMax() + kMargin));
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Null stands for no clipping, and also for a clip index that lies outside this list.
const Rect* ClipOf(const DrawList& list, const DrawCommand& c) {
  return c.clip >= 0 && static_cast<size_t>(c.clip) < list.clipRects().size() ? &list.clipRects()[static_cast<size_t>(c.clip)]
                                                                               : nullptr;
}

float Area(const Rect& r) { return r.Empty() ? 0 : r.width * r.height; }

Rect Union(const Rect& a, const Rect& b) {
  return Rect::MinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax())});
}

// Edges that merely meet count as touching, so neighbours side by side are joined too.
bool Touch(const Rect& a, const Rect& b) { return a.x <= b.xMax() && b.x <= a.xMax() && a.y <= b.yMax() && b.y <= a.yMax(); }

}  // namespace

// Starts from the whole frame and narrows it only when the command's shape is known.
Rect FrameChanges::Bounds(const DrawList& list, const DrawCommand& c, const TextSize& textSize) {
  const Rect whole{0, 0, static_cast<float>(list.width()), static_cast<float>(list.height())};
  Rect r = whole;
  switch (c.kind) {
    case DrawCommand::Kind::Quad: r = Around(c.corners, 4); break;
    case DrawCommand::Kind::Text: {
      Vec2 size = textSize ? textSize(c) : Vec2{};
      // Without a measured size the break keeps the whole frame.
      if (size.x <= 0 || size.y <= 0) break;
      // Steps are per text pixel, so a 40 wide line with a step of (0.5, 0) covers 20 screen
      // pixels.
      Vec2 x = c.corners[1] * size.x, y = c.corners[2] * size.y;
      Vec2 corners[4] = {c.corners[0], c.corners[0] + x, c.corners[0] + x + y, c.corners[0] + y};
      r = Around(corners, 4);
      break;
    }
    case DrawCommand::Kind::Mesh: {
      std::span<const int> indices = list.MeshIndices(c);
      std::vector<Vec2> points;
      points.reserve(indices.size());
      for (int i : indices) {
        size_t v = static_cast<size_t>(i);
        if (v < list.vertices().size()) points.push_back(list.vertices()[v].position);
      }
      // A mesh without one usable vertex also keeps the whole frame.
      if (!points.empty()) r = Around(points.data(), points.size());
      break;
    }
  }
  if (const Rect* clip = ClipOf(list, c)) r = Rect::Intersect(r, *clip);
  return r.Empty() ? Rect{} : Snapped(r, list);
}

bool FrameChanges::Same(const DrawList& a, const DrawCommand& ca, const DrawList& b, const DrawCommand& cb) {
  // Pictures are compared by pointer: two pictures with equal pixels still count as different.
  if (ca.kind != cb.kind || ca.picture != cb.picture || !(ca.color == cb.color) || ca.u0 != cb.u0 || ca.v0 != cb.v0 ||
      ca.u1 != cb.u1 || ca.v1 != cb.v1)
    return false;
  const Rect* clipA = ClipOf(a, ca);
  const Rect* clipB = ClipOf(b, cb);
  // Clips are compared by value, because the same rectangle can have another index in each list.
  if ((clipA == nullptr) != (clipB == nullptr) || (clipA && !(*clipA == *clipB))) return false;
  switch (ca.kind) {
    case DrawCommand::Kind::Quad:
      return std::equal(ca.corners, ca.corners + 4, cb.corners);
    case DrawCommand::Kind::Text:
      // Only three corners carry data in a text command, see DrawList::AddText.
      return ca.text == cb.text && ca.pixelSize == cb.pixelSize && ca.bold == cb.bold && std::equal(ca.corners, ca.corners + 3, cb.corners);
    case DrawCommand::Kind::Mesh: {
      std::span<const int> ia = a.MeshIndices(ca), ib = b.MeshIndices(cb);
      // A range outside its list draws nothing, so it is never the same as another.
      if (ia.empty() || ib.empty() || ia.size() != ib.size()) return false;
      // Same triangles over the same vertices, wherever they sit in each list.
      for (size_t i = 0; i < ia.size(); ++i) {
        size_t va = static_cast<size_t>(ia[i]);
        size_t vb = static_cast<size_t>(ib[i]);
        if (va >= a.vertices().size() || vb >= b.vertices().size()) return false;
        const DrawVertex& x = a.vertices()[va];
        const DrawVertex& y = b.vertices()[vb];
        // Positions are compared after the index lookup, so a mesh that moved within its list's
        // arrays still matches.
        if (!(x.position == y.position) || !(x.uv == y.uv) || x.r != y.r || x.g != y.g || x.b != y.b || x.a != y.a) return false;
      }
      return true;
    }
  }
  return false;
}

FrameChanges FrameChanges::Between(const DrawList& before, const DrawList& now, const TextSize& textSize, size_t maxAreas,
                                   float allShare) {
  FrameChanges out;
  // Areas of frames of different sizes have no common pixels to refer to, so everything is
  // painted.
  if (before.width() != now.width() || before.height() != now.height() || now.width() <= 0 || now.height() <= 0) {
    out.all = true;
    return out;
  }
  const auto& a = before.commands();
  const auto& b = now.commands();
  std::vector<Rect> dirty;
  auto mark = [&](const DrawList& list, const DrawCommand& c) {
    Rect r = Bounds(list, c, textSize);
    if (!r.Empty()) dirty.push_back(r);
  };
  // With equal counts, commands are paired by position. A changed pair marks its old bounds, to
  // clear what was there, and its new ones.
  if (a.size() == b.size()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!Same(before, a[i], now, b[i])) mark(before, a[i]), mark(now, b[i]);
  } else {
    size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && Same(before, a[head], now, b[head])) ++head;
    // The limits keep the tail from counting a command already in the head. From A B C to A X B C,
    // head is 1 and tail 2, so only X is marked.
    while (tail < a.size() - head && tail < b.size() - head &&
           Same(before, a[a.size() - 1 - tail], now, b[b.size() - 1 - tail]))
      ++tail;
    for (size_t i = head; i < a.size() - tail; ++i) mark(before, a[i]);
    for (size_t i = head; i < b.size() - tail; ++i) mark(now, b[i]);
  }
  // Overlapping areas become one; then the pair that grows least when joined, until few remain.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < dirty.size() && !merged; ++i)
      for (size_t j = i + 1; j < dirty.size() && !merged; ++j)
        if (Touch(dirty[i], dirty[j])) {
          // The joined rectangle may now touch others, so the search starts again after each join.
          dirty[i] = Union(dirty[i], dirty[j]);
          dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
    // The limit is at least 1, so there are always two rectangles to join here even when maxAreas
    // is 0.
    if (!merged && dirty.size() > std::max<size_t>(1, maxAreas)) {
      size_t bi = 0, bj = 1;
      float best = std::numeric_limits<float>::max();
      for (size_t i = 0; i < dirty.size(); ++i)
        for (size_t j = i + 1; j < dirty.size(); ++j) {
          // Growth is the extra area painted for nothing: 10 x 10 squares at x = 0 and x = 20 join
          // to 30 x 10, so 300 - 200 = 100.
          float growth = Area(Union(dirty[i], dirty[j])) - Area(dirty[i]) - Area(dirty[j]);
          if (growth < best) best = growth, bi = i, bj = j;
        }
      dirty[bi] = Union(dirty[bi], dirty[bj]);
      dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(bj));
      merged = true;
    }
  }
  float covered = 0;
  for (const Rect& r : dirty) covered += Area(r);
  // The remaining rectangles do not touch, so the sum counts no pixel twice. A 1000 x 500 frame
  // with a share of 0.6 is painted whole above about 300000 pixels.
  if (covered > allShare * static_cast<float>(now.width()) * static_cast<float>(now.height())) out.all = true;
  else out.areas = std::move(dirty);
  return out;
}

}  // namespace bd::engine
