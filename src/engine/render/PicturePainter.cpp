/*
 * Rasterises shapes on the CPU by measuring, at each pixel centre, a signed distance to the
 * shape's edge. The shape methods pair such a distance function with a bounding rectangle and pass
 * both to Fill or FillShaded; Fill itself ends in FillShaded, the one place that writes pixels.
 * There the distance becomes a coverage from 0 to 1, which weights the blend over what the picture
 * already holds, so later calls paint on top of earlier ones.
 */
#include "engine/render/PicturePainter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bd::engine {

namespace {
// The ramp is centred on the edge: with feather 1, a distance of -0.5 gives 1, 0 gives 0.5 and
// +0.5 gives 0. The floor of 0.001 keeps a zero feather from dividing by zero.
float Coverage(float sd, float feather) { return Clamp01(0.5f - sd / std::max(feather, 0.001f)); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
}  // namespace

void PicturePainter::Fill(const Field& field, Color c, Rect bounds, float feather) {
  FillShaded(field, [c](Vec2) { return c; }, bounds, feather);
}

void PicturePainter::FillShaded(const Field& field, const Shader& shade, Rect bounds, float feather) {
  // Coverage reaches only half a feather past the edge, so growing by a whole one cuts nothing
  // off. Clipping to the picture lets shapes hang over its sides.
  int x0 = std::max(0, static_cast<int>(std::floor(bounds.xMin() - feather)));
  int y0 = std::max(0, static_cast<int>(std::floor(bounds.yMin() - feather)));
  int x1 = std::min(picture_.width(), static_cast<int>(std::ceil(bounds.xMax() + feather)));
  int y1 = std::min(picture_.height(), static_cast<int>(std::ceil(bounds.yMax() + feather)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      float cov = Coverage(field(p), feather);
      if (cov <= 0) continue;
      picture_.Blend(x, y, shade(p), cov);
    }
}

void PicturePainter::Circle(Vec2 centre, float radius, Color c, float feather) {
  Fill([=](Vec2 p) { return SdCircle(p, centre, radius); }, c,
       {centre.x - radius, centre.y - radius, radius * 2, radius * 2}, feather);
}

void PicturePainter::Ring(Vec2 centre, float innerRadius, float outerRadius, Color c) {
  Fill([=](Vec2 p) {
         float d = (p - centre).Length();
         // The larger distance wins, which intersects the outer disc with the outside of the inner
         // one: for radii 10 and 14, d = 12 gives -2 (inside) and d = 8 gives 2 (in the hole).
         return std::max(d - outerRadius, innerRadius - d);
       },
       c, {centre.x - outerRadius, centre.y - outerRadius, outerRadius * 2, outerRadius * 2});
}

void PicturePainter::RoundedRect(Rect r, float radius, Color c, float feather) {
  Fill([=](Vec2 p) { return SdRoundedBox(p, r, radius); }, c, r, feather);
}

void PicturePainter::Polygon(const std::vector<Vec2>& points, Color c) {
  if (points.size() < 3) return;
  Fill([&](Vec2 p) { return SdPolygon(p, points); }, c, BoundsOf(points));
}

void PicturePainter::Line(Vec2 a, Vec2 b, float width, Color c) {
  float h = width * 0.5f;
  // Grown by the half width because the round caps reach past both end points.
  Rect bounds = Rect::MinMax({std::min(a.x, b.x) - h, std::min(a.y, b.y) - h}, {std::max(a.x, b.x) + h, std::max(a.y, b.y) + h});
  Fill([=](Vec2 p) { return SdSegment(p, a, b, h); }, c, bounds);
}

void PicturePainter::VerticalGradient(Rect r, Color top, Color bottom) {
  float h = std::max(r.height, 1.0f);
  FillShaded([=](Vec2 p) { return SdRoundedBox(p, r, 0); },
             [=](Vec2 p) { return Color::Lerp(top, bottom, Clamp01((p.y - r.y) / h)); }, r, 0.001f);
}

float PicturePainter::SdCircle(Vec2 p, Vec2 centre, float radius) { return (p - centre).Length() - radius; }

float PicturePainter::SdRoundedBox(Vec2 p, Rect r, float radius) {
  // An oversized radius becomes half the shorter side, giving a pill.
  radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
  Vec2 c = r.center();
  Vec2 q{std::fabs(p.x - c.x) - (r.width * 0.5f - radius), std::fabs(p.y - c.y) - (r.height * 0.5f - radius)};
  Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return outside.Length() + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float PicturePainter::SdSegment(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  Vec2 pa = p - a, ba = b - a;
  float len2 = Dot(ba, ba);
  // Clamping to the ends makes the caps round; equal end points give a disc.
  float t = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
  return (pa - ba * t).Length() - halfWidth;
}

float PicturePainter::SdPolygon(Vec2 p, const std::vector<Vec2>& v) {
  float best = std::numeric_limits<float>::max();
  bool inside = false;
  // Starting j at the last point includes the closing edge.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    float len2 = Dot(e, e);
    float t = len2 > 0 ? std::clamp(Dot(w, e) / len2, 0.0f, 1.0f) : 0.0f;
    Vec2 d = w - e * t;
    best = std::min(best, Dot(d, d));
    // Even-odd crossing test on a ray to the right.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
  }
  return (inside ? -1.0f : 1.0f) * std::sqrt(best);
}

Rect PicturePainter::BoundsOf(const std::vector<Vec2>& points) {
  if (points.empty()) return {};
  Vec2 mn = points[0], mx = points[0];
  for (Vec2 p : points) {
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  return Rect::MinMax(mn, mx);
}

}  // namespace bd::engine
