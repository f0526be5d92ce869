/*
 * Turns an image's rectangle into quads or a triangle fan on the draw list. Populate works out the
 * final colour once, then hands the rectangle to the drawer for the current type. Sliced falls
 * back to the simple drawer when there are no borders, and a full fill does the same. Quads go
 * through AddLocalQuad, which maps local corners to the screen; the radial fill builds its own
 * mesh instead. A missing sprite means a null picture with plain 0..1 uvs.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

namespace {

// A local rectangle (y up) with its uv rectangle (v from the top) as a screen quad.
void AddLocalQuad(DrawList& list, const Affine2& m, const PicturePtr& pic, Rect r, float u0, float v0, float u1, float v1,
                  Color c) {
  // Empty or inverted rectangles draw nothing, so DrawSliced can pass cells of zero width or
  // height without checking them.
  if (r.width <= 0 || r.height <= 0) return;
  Vec2 corners[4] = {m.Apply({r.xMin(), r.yMax()}), m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMax(), r.yMin()}),
                     m.Apply({r.xMin(), r.yMin()})};
  list.AddQuad(pic, corners, u0, v0, u1, v1, c);
}

}  // namespace

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite_) return;
  // A 200 pixel wide sprite at 50 pixels per unit becomes 200 * (100 / 50) = 400 canvas units
  // wide.
  Vec2 px = sprite_->pixelRect().size() * (100.0f / sprite_->pixelsPerUnit());
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, px.x);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, px.y);
}

void Image::Populate(DrawList& list, const DrawContext& ctx) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Color c = EffectiveColor(ctx.alpha);
  if (c.a <= 0) return;
  Rect r = rt->rect();
  switch (type_) {
    case Type::Simple: DrawSimple(list, ctx, r, c); break;
    case Type::Sliced:
      if (sprite_ && sprite_->HasBorder()) DrawSliced(list, ctx, r, c);
      else DrawSimple(list, ctx, r, c);
      break;
    case Type::Filled: DrawFilled(list, ctx, r, c); break;
  }
}

void Image::DrawSimple(DrawList& list, const DrawContext& ctx, Rect r, Color c) {
  if (!sprite_) {
    AddLocalQuad(list, ctx.localToScreen, nullptr, r, 0, 0, 1, 1, c);
    return;
  }
  if (preserveAspect_ && sprite_->size().x > 0 && sprite_->size().y > 0) {
    float aspect = sprite_->size().x / sprite_->size().y;
    Vec2 centre = r.center();
    // Only the side that is too long shrinks. With aspect 2 in a 100 x 100 rectangle, 1 is not
    // above 2, so the height becomes 50 and y moves up by 25 to stay centred.
    if (r.width / std::max(r.height, 1e-6f) > aspect) r.width = r.height * aspect;
    else r.height = r.width / aspect;
    r.x = centre.x - r.width * 0.5f;
    r.y = centre.y - r.height * 0.5f;
  }
  Rect uv = sprite_->uvRect();
  AddLocalQuad(list, ctx.localToScreen, sprite_->picture(), r, uv.x, uv.y, uv.xMax(), uv.yMax(), c);
}

void Image::DrawSliced(DrawList& list, const DrawContext& ctx, Rect r, Color c) {
  const Sprite& s = *sprite_;
  float unit = 100.0f / s.pixelsPerUnit();  // canvas units per picture pixel
  const Insets& o = s.outset();
  // The outset widens the drawn area beyond the layout rectangle, so the border sizes below are
  // measured against the widened one.
  r = {r.x - o.left * unit, r.y - o.bottom * unit, r.width + o.horizontal() * unit, r.height + o.vertical() * unit};
  Insets b = s.border() * unit;
  // Shrink the borders evenly when the rectangle is smaller than both of them.
  float fx = b.horizontal() > r.width && b.horizontal() > 0 ? r.width / b.horizontal() : 1.0f;
  // Each axis shrinks on its own. Left and right borders of 30 in a width of 40 give fx = 40 / 60,
  // so each takes 20 and the middle column closes up.
  float fy = b.vertical() > r.height && b.vertical() > 0 ? r.height / b.vertical() : 1.0f;
  float xs[4] = {r.xMin(), r.xMin() + b.left * fx, r.xMax() - b.right * fx, r.xMax()};
  float ys[4] = {r.yMax(), r.yMax() - b.top * fy, r.yMin() + b.bottom * fy, r.yMin()};  // from the top
  Rect uv = s.uvRect();
  float pw = static_cast<float>(s.picture()->width()), ph = static_cast<float>(s.picture()->height());
  const Insets& bp = s.border();
  // The uv cuts use the unshrunk border in picture pixels, so a squeezed corner still shows its
  // whole artwork, only smaller.
  float us[4] = {uv.xMin(), uv.xMin() + bp.left / pw, uv.xMax() - bp.right / pw, uv.xMax()};
  float vs[4] = {uv.yMin(), uv.yMin() + bp.top / ph, uv.yMax() - bp.bottom / ph, uv.yMax()};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      Rect cell = Rect::MinMax({xs[col], ys[row + 1]}, {xs[col + 1], ys[row]});
      AddLocalQuad(list, ctx.localToScreen, s.picture(), cell, us[col], vs[row], us[col + 1], vs[row + 1], c);
    }
}

void Image::DrawFilled(DrawList& list, const DrawContext& ctx, Rect r, Color c) {
  float f = fillAmount_;
  if (f <= 0) return;
  if (f >= 1) {
    DrawSimple(list, ctx, r, c);
    return;
  }
  if (fillMethod_ == FillMethod::Radial360) {
    DrawRadial(list, ctx, r, c);
    return;
  }
  Rect uv = sprite_ ? sprite_->uvRect() : Rect{0, 0, 1, 1};
  float u0 = uv.xMin(), u1 = uv.xMax(), v0 = uv.yMin(), v1 = uv.yMax();
  if (fillMethod_ == FillMethod::Horizontal) {
    float w = r.width * f, du = (u1 - u0) * f;
    // The x shift must come before r.width changes, because xMax() depends on the width. For width
    // 100 filled to 0.25 from the right, x moves 75 along and u0 keeps the last quarter of the
    // picture.
    if (fillOrigin_ == 1) r.x = r.xMax() - w, u0 = u1 - du;
    else u1 = u0 + du;
    r.width = w;
  } else {
    float h = r.height * f, dv = (v1 - v0) * f;
    // Here v runs down while y runs up, so filling from the top keeps v0 and filling from the
    // bottom keeps v1.
    if (fillOrigin_ == 1) v1 = v0 + dv, r.y = r.yMax() - h;  // from the top
    else v0 = v1 - dv;
    r.height = h;
  }
  AddLocalQuad(list, ctx.localToScreen, sprite_ ? sprite_->picture() : nullptr, r, u0, v0, u1, v1, c);
}

void Image::DrawRadial(DrawList& list, const DrawContext& ctx, Rect r, Color c) {
  // Angles are in degrees with 0 to the right and 90 up, indexed by fill origin; the clamp keeps
  // other origin values inside the table.
  static constexpr float kStart[4] = {-90, 0, 90, 180};
  float start = kStart[std::clamp(fillOrigin_, 0, 3)];
  float sweep = 360.0f * fillAmount_ * (fillClockwise_ ? -1.0f : 1.0f);
  Vec2 centre = r.center();
  Vec2 half = r.size() * 0.5f;
  // Points on the rectangle's edge at each angle (a ray from the centre).
  auto edge = [&](float deg) {
    Vec2 d{std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)};
    // Distances along the ray to the vertical and horizontal sides; the nearer one is where it
    // leaves the rectangle. The huge value stands in for a side the ray runs parallel to.
    float tx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
    float ty = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
    return centre + d * std::min(tx, ty);
  };
  std::vector<float> angles{start};
  float cornerAngles[4];
  for (int i = 0; i < 4; ++i) {
    Vec2 corner{i == 0 || i == 3 ? half.x : -half.x, i < 2 ? half.y : -half.y};
    cornerAngles[i] = std::atan2(corner.y, corner.x) * kRad2Deg;
  }
  // Corners passed on the way, in sweep order.
  std::vector<float> between;
  for (float ca : cornerAngles) {
    float rel = sweep < 0 ? WrapDegrees(start - ca) : WrapDegrees(ca - start);
    // Corners exactly at either end are left out because the start and end angles are added
    // separately. For a square filled a quarter clockwise from the top, only the 45 degree corner
    // is kept, giving 90, 45, 0.
    if (rel > 0 && rel < std::fabs(sweep)) between.push_back(rel);
  }
  // The corners were collected in a fixed order; unsorted, the fan's triangles would overlap.
  std::sort(between.begin(), between.end());
  for (float rel : between) angles.push_back(sweep < 0 ? start - rel : start + rel);
  angles.push_back(start + sweep);

  Rect uv = sprite_ ? sprite_->uvRect() : Rect{0, 0, 1, 1};
  auto vertex = [&](Vec2 local) {
    float tx = r.width > 0 ? (local.x - r.xMin()) / r.width : 0, ty = r.height > 0 ? (r.yMax() - local.y) / r.height : 0;
    return DrawVertex::Make(ctx.localToScreen.Apply(local), c, {uv.xMin() + uv.width * tx, uv.yMin() + uv.height * ty});
  };
  std::vector<DrawVertex> verts{vertex(centre)};
  std::vector<int> idx;
  for (float a : angles) verts.push_back(vertex(edge(a)));
  // Vertex 0 is the centre and each neighbouring pair of edge points closes a triangle: three
  // angles give (0,1,2) and (0,2,3).
  for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
  list.AddMesh(sprite_ ? sprite_->picture() : nullptr, verts, idx);
}

}  // namespace bd::engine
