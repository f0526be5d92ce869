/*
 * Builds sprites from code and shares them through one cache. A public method clamps its sizes,
 * makes a text key from its parameters and asks Cached, which runs the build step only for a new
 * key. Most builds go through Deferred, which stores a paint function that runs when pixels are
 * needed, so it must capture its parameters by value and give the same pixels on each run. Shapes
 * are mostly signed distance functions, negative inside, combined with min for a union and max for
 * an intersection.
 */
#include "engine/render/PictureKit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "engine/render/PicturePainter.h"

namespace bd::engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Created on first use, so it is ready even for a call made during static initialisation.
std::map<std::string, SpritePtr>& Cache() {
  static std::map<std::string, SpritePtr> cache;
  return cache;
}

template <class Build>
SpritePtr Cached(const std::string& key, Build build) {
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Built before it is stored, so a build that throws leaves no entry behind.
  SpritePtr s = build();
  cache.emplace(key, s);
  return s;
}

// ":" and the value as "%.4g" writes it (to_chars is specified to write what printf does, in the
// C locale, without printf's cost: formatting was most of building a game scene's pictures).
void AppendKeyValue(std::string& k, double v) {
  char buf[32];
  buf[0] = ':';
  const auto end = std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::general, 4).ptr;
  k.append(buf, end);
}

std::string Key(const char* kind, std::initializer_list<double> values) {
  std::string k = kind;
  for (double v : values) AppendKeyValue(k, v);
  return k;
}

double ColorKey(Color c) {
  return static_cast<double>(Picture::ToPixel(c).r) * 16777216.0 + Picture::ToPixel(c).g * 65536.0 +
         Picture::ToPixel(c).b * 256.0 + Picture::ToPixel(c).a;
}

// Needs e0 below e1, as equal edges divide by zero. From 0 to 0.06, an x of 0.03 gives t = 0.5 and
// the result 0.5. Falling edges are written as 1 minus this.
float Smoothstep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Floor keeps negative values in range too: -0.25 gives 0.75.
float Fract(float v) { return v - std::floor(v); }

// Unsigned arithmetic wraps by definition, negative coordinates included, so a cell has the same
// hash on each repaint.
uint32_t HashU(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Hash01(int x, int y, uint32_t seed) { return (HashU(x, y, seed) & 0xFFFFFF) / 16777216.0f; }

// Smooth value noise in 0..1.
float Noise(float x, float y, uint32_t seed) {
  // Floor, not a plain cast, puts -0.5 in cell -1 with fraction 0.5; a cast would merge the cells
  // on both sides of zero.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // The easing is flat at both ends, so the cell borders do not show as creases.
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return Lerp(Lerp(a, b, ux), Lerp(c, d, ux), uy);
}

// Factors above 1 brighten up to the clamp; alpha is left alone.
Color Mul(Color c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a}; }

std::shared_ptr<Picture> NewPicture(int w, int h) { return std::make_shared<Picture>(w, h); }

// Painted when first drawn or read: pictures a scene makes but never shows cost nothing, and a
// back end holding the picture as a texture may free the pixels.
SpritePtr Deferred(int w, int h, Sprite::Options o, std::function<void(Picture&)> paint) {
  // Bleeding is part of the paint function, so pixels painted again after a release get the same
  // edge colours as the first time.
  auto pic = std::make_shared<Picture>(w, h, [paint = std::move(paint)](Picture& p) {
    paint(p);
    p.BleedEdges();
  });
  return Sprite::Create(pic, o);
}

// An arc of a ring between two angles (degrees, screen convention: 0 right, 90 down), with
// round ends.
float SdArc(Vec2 p, Vec2 c, float r, float halfWidth, float fromDeg, float spanDeg) {
  Vec2 v = p - c;
  float a = std::atan2(v.y, v.x) * kRad2Deg;
  // The angle is counted from the arc's start: with a start of 215, straight up is -90, and -305
  // wraps to 55, which lies within a span of 110.
  float rel = WrapDegrees(a - fromDeg);
  if (rel <= spanDeg) return std::fabs(v.Length() - r) - halfWidth;
  auto end = [&](float deg) { return c + Vec2{std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)} * r; };
  // Beyond the span the nearer end point decides, which makes the round ends.
  float d0 = (p - end(fromDeg)).Length(), d1 = (p - end(fromDeg + spanDeg)).Length();
  return std::min(d0, d1) - halfWidth;
}

// The classic heart: tip at the origin, lobes up to y = 1.1, x within +-0.6 (y up).
float SdHeartUnit(Vec2 p) {
  // The heart is symmetric, so only the right half needs solving.
  p.x = std::fabs(p.x);
  auto dot2 = [](Vec2 v) { return v.x * v.x + v.y * v.y; };
  // The lobe is a circle around (0.25, 0.75) with radius 0.354, which gives the top near 1.1 and
  // the side near 0.6.
  if (p.y + p.x > 1.0f) return std::sqrt(dot2(p - Vec2{0.25f, 0.75f})) - std::sqrt(2.0f) / 4.0f;
  float m = std::max(p.x + p.y, 0.0f) * 0.5f;
  // Elsewhere the nearest edge is the notch at (0, 1) or the diagonal side y = x. For (0, 0.5) the
  // diagonal wins with a distance of 0.354, negative because the point is inside.
  float d = std::min(dot2(p - Vec2{0.0f, 1.0f}), dot2(p - Vec2{m, m}));
  return std::sqrt(d) * (p.x - p.y > 0 ? 1.0f : -1.0f);
}

std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int points = 5) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    // Starts at -90 degrees, which is up with y down, and alternates outer and inner points; five
    // points give ten corners 36 degrees apart.
    float a = (-90.0f + i * 180.0f / points) * kDeg2Rad;
    float r = i % 2 == 0 ? outer : inner;
    v.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
  }
  return v;
}

std::vector<Vec2> RotatedBox(Vec2 c, Vec2 half, float deg) {
  std::vector<Vec2> v;
  // Corners go round the box in order, as a polygon outline needs; another order would cross
  // itself.
  for (Vec2 k : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) v.push_back(c + Vec2{k.x * half.x, k.y * half.y}.Rotated(deg));
  return v;
}

// Paints the disc with one shading function, from rim to pith, then the optional face on top. All
// measures are fractions of the radius, so the look does not depend on the picture size.
void PaintWheel(Picture& pic, const PictureKit::WheelStyle& st) {
  PicturePainter painter(pic);
  float S = static_cast<float>(pic.width());
  Vec2 c{S * 0.5f, S * 0.5f};
  float R = S * 0.5f - 1.5f;
  uint32_t seed = st.seed;
  // Seeded phases turn the ring wobble differently for each seed.
  float phase1 = Hash01(1, 2, seed) * 6.28f, phase2 = Hash01(3, 4, seed) * 6.28f;
  // A few radial checks (drying cracks) at seeded angles.
  float cracks[4];
  // Each crack stays within the first 60 degrees of its own quarter, so two cracks are at least 30
  // degrees apart.
  for (int i = 0; i < 4; ++i) cracks[i] = (i * 90.0f + Hash01(i, 9, seed) * 60.0f) * kDeg2Rad;

  auto shade = [&](Vec2 p) {
    Vec2 v = p - c;
    float r = v.Length() / R;
    float th = std::atan2(v.y, v.x);
    // The rim returns early, so the wood shading below only sees r up to 0.9.
    if (r > 0.9f) {
      // Rim: dark band with a lighter bevel on its inner edge and top-left light.
      float bevel = Smoothstep(0.9f, 0.915f, r) * (1 - Smoothstep(0.925f, 0.95f, r));
      Color rim = Color::Lerp(st.rim, Mul(st.rim, 1.6f), 0.35f * bevel);
      // The direction to the light is the top left: the factor is 1.18 there, 1 across the other
      // diagonal and 0.82 at the bottom right.
      float light = 1.0f + 0.18f * (-(v.x + v.y) / (R * 1.414f));
      return Mul(rim, light);
    }
    // The wobble moves a ring by at most 0.03 of the radius. Whole multiples of the angle, and
    // noise read along a circle, make it meet itself where atan2 jumps from pi to -pi.
    float rr = r + 0.012f * std::sin(3 * th + phase1) + 0.008f * std::sin(5 * th + phase2) +
               0.02f * (Noise(std::cos(th) * 3 + 10, std::sin(th) * 3 + 10, seed) - 0.5f);
    // The power keeps the middle light for longer: a halfway value of 0.5 drops to about 0.38.
    Color col = Color::Lerp(st.wood, st.woodDark, std::pow(Smoothstep(0.0f, 0.9f, r), 1.4f));
    // Growth rings: thin dark bands, a little irregular.
    float ph = Fract(rr * st.rings);
    // A band is full between 0.06 and 0.10 of a ring's width and gone at 0.24. With 10 rings, rr =
    // 0.508 gives 0.08, which is inside a band.
    float band = Smoothstep(0.0f, 0.06f, ph) * (1 - Smoothstep(0.10f, 0.24f, ph));
    col = Color::Lerp(col, st.ring, 0.38f * band * Smoothstep(0.06f, 0.16f, r));
    // Mottled grain along the rings.
    float grain = Noise(rr * 70.0f, th * 8.0f, seed + 7);
    // Noise of 0 to 1 turns into a factor from 0.92 to 1.06.
    col = Mul(col, 0.92f + 0.14f * grain);
    // Drying cracks from the heart outwards.
    for (float a : cracks) {
      // The remainder gives the shortest way round, so a crack near pi also darkens points just
      // past -pi.
      float da = std::fabs(std::remainder(th - a, 2 * kPi));
      // An angle in radians, narrowing outwards: 0.006 at half the radius.
      float width = 0.012f * (1 - r);
      if (r > 0.12f && r < 0.8f && da < width) col = Color::Lerp(col, st.ring, 0.45f * (1 - da / width));
    }
    // The pith in the middle.
    col = Color::Lerp(col, st.ring, 0.6f * (1 - Smoothstep(0.02f, 0.05f, r)));
    float light = 1.0f + 0.10f * (-(v.x + v.y) / (R * 1.414f));
    // A soft inner shadow under the rim gives it depth.
    light *= 1.0f - 0.22f * Smoothstep(0.8f, 0.9f, r);
    return Mul(col, light);
  };
  painter.FillShaded([&](Vec2 p) { return PicturePainter::SdCircle(p, c, R); }, shade, {0, 0, S, S});

  if (st.face) {
    float u = R;
    Color white = Color::Hex(0xF4F1EA), dark = Color::Hex(0x1E1A1A);
    // The sign mirrors the face: -1 is the left side, and -sx always points to the middle.
    for (float sx : {-1.0f, 1.0f}) {
      Vec2 eye = c + Vec2{sx * 0.3f * u, -0.12f * u};
      painter.Circle(eye, 0.14f * u, white);
      // Pupils sit a little inwards and down and must follow the white, which would cover them.
      painter.Circle(eye + Vec2{-sx * 0.03f * u, 0.04f * u}, 0.065f * u, dark);
      // Angry brows slanting down to the middle.
      painter.Line(eye + Vec2{sx * 0.17f * u, -0.26f * u}, eye + Vec2{-sx * 0.14f * u, -0.15f * u}, 0.07f * u, dark);
    }
    // Frown: the upper half of a ring below the eyes.
    painter.Fill([&](Vec2 p) { return SdArc(p, c + Vec2{0, 0.5f * u}, 0.26f * u, 0.035f * u, 215.0f, 110.0f); }, dark,
                 {c.x - 0.35f * u, c.y + 0.15f * u, 0.7f * u, 0.4f * u});
  }
}

// Paints from the tip at the top down to the pommel; later parts cover the ends of earlier ones,
// so the order of the calls matters.
void PaintKnife(Picture& pic, const PictureKit::KnifeStyle& st) {
  PicturePainter painter(pic);
  float W = static_cast<float>(pic.width()), H = static_cast<float>(pic.height());
  // Coordinates are given on a 64 x 256 grid: in a 32 x 128 picture, P(32, 3) is (16, 1.5).
  auto P = [&](float x, float y) { return Vec2{x / 64.0f * W, y / 256.0f * H}; };
  // Radii and line widths use the smaller scale, so round parts stay round when the picture has
  // other proportions.
  float sx = W / 64.0f, sy = H / 256.0f, s = std::min(sx, sy);

  std::vector<Vec2> blade = {P(32, 3), P(45, 38), P(48, 88), P(48, 150), P(16, 150), P(16, 88), P(19, 38)};
  float mid = 32 * sx;
  auto bladeShade = [&](Vec2 p) {
    // Two bevels meeting at the centre line: the light one on the left.
    float t = Smoothstep(mid - 1.5f * sx, mid + 1.5f * sx, p.x);
    // The change between the bevels is 3 grid units wide, which softens the centre line.
    Color c = Color::Lerp(st.blade, st.bladeShade, t);
    float along = Clamp01(p.y / (150 * sy));
    // Slightly lighter at the tip, 1.04, and darker at the guard, 0.96.
    return Mul(c, 1.04f - 0.08f * along);
  };
  painter.FillShaded([&](Vec2 p) { return PicturePainter::SdPolygon(p, blade); }, bladeShade,
                     PicturePainter::BoundsOf(blade));
  // The polished highlight along the left bevel.
  painter.Line(P(27, 26), P(23, 140), 2.2f * s, Color(1, 1, 1, 0.55f));
  // Guard.
  painter.RoundedRect({8 * sx, 146 * sy, 48 * sx, 15 * sy}, 5 * s, st.guard);
  painter.RoundedRect({10 * sx, 147 * sy, 44 * sx, 3 * sy}, 1.5f * s, Color(1, 1, 1, 0.18f));
  // Wooden handle with grain.
  Rect handle{18 * sx, 160 * sy, 28 * sx, 84 * sy};
  // The handle runs from 160 to 244, under the guard's lower end at 161 and the pommel's top at
  // 240, so no gap shows.
  painter.FillShaded([&](Vec2 p) { return PicturePainter::SdRoundedBox(p, handle, 8 * s); },
                     [&](Vec2 p) {
                       // Noise changes about eleven times faster across the handle than along it,
                       // which stretches the spots into grain.
                       float g = Noise(p.x / sx * 0.9f, p.y / sy * 0.08f, 11);
                       // 0 on the centre line and 1 at the sides; squared below, it darkens mainly
                       // near the sides.
                       float edge = std::fabs((p.x - handle.center().x) / (handle.width * 0.5f));
                       Color c = Color::Lerp(st.handle, st.handleDark, 0.55f * g + 0.35f * edge * edge);
                       return c;
                     },
                     handle);
  for (float y : {182.0f, 224.0f}) {
    painter.Circle(P(32, y), 3.6f * s, Color::Hex(0xC9CED6));
    // The glint sits one unit up and left of the rivet's centre.
    painter.Circle(P(31, y - 1), 1.4f * s, Color(1, 1, 1, 0.7f));
  }
  // Pommel.
  painter.RoundedRect({15 * sx, 240 * sy, 34 * sx, 13 * sy}, 6 * s, st.guard);
}

}  // namespace

SpritePtr PictureKit::Circle(int diameterPx, Color color, float pixelsPerUnit) {
  // Clamped before the key is made, so diameters of 0 and 2 share one sprite.
  diameterPx = std::max(2, diameterPx);
  return Cached(Key("circle", {double(diameterPx), ColorKey(color), pixelsPerUnit}), [&] {
    Sprite::Options o;
    o.pixelsPerUnit = pixelsPerUnit;
    return Deferred(diameterPx, diameterPx, o, [diameterPx, color](Picture& pic) {
      float r = diameterPx * 0.5f;
      // The radius stops 0.75 pixels short of the border, leaving room for a smoothed edge.
      PicturePainter(pic).Circle({r, r}, r - 0.75f, color);
    });
  });
}

SpritePtr PictureKit::Ring(int diameterPx, float thicknessPx, Color color, float pixelsPerUnit) {
  diameterPx = std::max(2, diameterPx);
  return Cached(Key("ring", {double(diameterPx), thicknessPx, ColorKey(color), pixelsPerUnit}), [&] {
    Sprite::Options o;
    o.pixelsPerUnit = pixelsPerUnit;
    return Deferred(diameterPx, diameterPx, o, [diameterPx, thicknessPx, color](Picture& pic) {
      float r = diameterPx * 0.5f;
      // Thickness is taken inwards, so a ring and a circle of one diameter have the same outer
      // edge.
      PicturePainter(pic).Ring({r, r}, r - 0.75f - thicknessPx, r - 0.75f, color);
    });
  });
}

SpritePtr PictureKit::Wheel(const WheelStyle& st) {
  int S = std::max(16, st.diameterPx);
  std::string key = Key("wheel", {double(S), st.worldDiameter, ColorKey(st.wood), ColorKey(st.woodDark), ColorKey(st.ring),
                                  ColorKey(st.rim), double(st.rings), double(st.seed), st.face ? 1.0 : 0.0});
  return Cached(key, [&] {
    Sprite::Options o;
    // Scales the sprite to its world size whatever the pixel count: 256 pixels for 2 units give
    // 128 per unit. The lower limit avoids a division by zero.
    o.pixelsPerUnit = S / std::max(st.worldDiameter, 0.01f);
    return Deferred(S, S, o, [st](Picture& pic) { PaintWheel(pic, st); });
  });
}

SpritePtr PictureKit::Knife(const KnifeStyle& st) {
  int W = std::max(8, st.widthPx), H = std::max(32, st.lengthPx);
  std::string key = Key("knife", {double(W), double(H), st.worldLength, st.pivot.x, st.pivot.y, ColorKey(st.blade),
                                  ColorKey(st.bladeShade), ColorKey(st.guard), ColorKey(st.handle), ColorKey(st.handleDark)});
  return Cached(key, [&] {
    Sprite::Options o;
    // The length sets the scale, and the world width follows from the ratio of the pixel sizes.
    o.pixelsPerUnit = H / std::max(st.worldLength, 0.01f);
    o.pivot = st.pivot;
    return Deferred(W, H, o, [st](Picture& pic) { PaintKnife(pic, st); });
  });
}

SpritePtr PictureKit::Polygon(const std::vector<Vec2>& points, int widthPx, int heightPx, Color color, float pixelsPerUnit) {
  std::vector<double> values = {double(widthPx), double(heightPx), ColorKey(color), pixelsPerUnit};
  std::string key = "polygon";
  char buf[32];
  for (double v : values) AppendKeyValue(key, v);
  // Corner order is part of the key, so the same outline begun at another corner gets its own
  // sprite.
  for (Vec2 p : points) std::snprintf(buf, sizeof buf, ":%.3f,%.3f", p.x, p.y), key += buf;
  return Cached(key, [&] {
    Sprite::Options o;
    o.pixelsPerUnit = pixelsPerUnit;
    return Deferred(widthPx, heightPx, o, [points, color](Picture& pic) { PicturePainter(pic).Polygon(points, color); });
  });
}

SpritePtr PictureKit::VerticalGradient(Color top, Color bottom, int heightPx) {
  heightPx = std::max(2, heightPx);
  return Cached(Key("vgradient", {ColorKey(top), ColorKey(bottom), double(heightPx)}), [&] {
    // Filled right away and without a painter, so ReleasePixels has no effect on this picture. The
    // columns are alike, as colour changes only downwards.
    auto pic = NewPicture(4, heightPx);
    for (int y = 0; y < heightPx; ++y) {
      // Sampled at the row's centre: two rows take 0.25 and 0.75 of the way, not the pure end
      // colours.
      Picture::Pixel px = Picture::ToPixel(Color::Lerp(top, bottom, (y + 0.5f) / heightPx));
      for (int x = 0; x < 4; ++x) pic->Set(x, y, px);
    }
    return Sprite::Create(pic);
  });
}

SpritePtr PictureKit::RoundedPanel(float radiusPx, float shadowBlurPx, float shadowOffsetPx, float shadowAlpha) {
  radiusPx = std::max(0.0f, radiusPx);
  shadowBlurPx = std::max(0.0f, shadowBlurPx);
  return Cached(Key("panel", {radiusPx, shadowBlurPx, shadowOffsetPx, shadowAlpha}), [&] {
    // Room for the shadow on each side, whichever way it is moved: blur 12 and offset 4 give 17.
    int pad = static_cast<int>(std::ceil(shadowBlurPx + std::fabs(shadowOffsetPx))) + 1;
    // Two corners and 8 straight pixels between them: radius 16 gives 40.
    int inner = static_cast<int>(std::ceil(radiusPx)) * 2 + 8;
    int S = pad * 2 + inner;
    Sprite::Options o;
    // The slice lines lie 2 pixels past the corner curve. With pad 17 and radius 16 the border is
    // 35 of 74 pixels, which leaves a middle of 4 to stretch.
    float b = pad + std::ceil(radiusPx) + 2;
    o.border = Insets::All(b);
    // The padding is declared as outset because it holds only shadow, not the panel's body.
    o.outset = Insets::All(static_cast<float>(pad));
    return Deferred(S, S, o, [=](Picture& pic) {
      Rect body{static_cast<float>(pad), static_cast<float>(pad), static_cast<float>(inner), static_cast<float>(inner)};
      Rect shadow{body.x, body.y + shadowOffsetPx, body.width, body.height};
      for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
          float sd = PicturePainter::SdRoundedBox({x + 0.5f, y + 0.5f}, shadow, radiusPx);
          // Fades from full at 0.6 of the blur inside the outline to nothing at one blur outside.
          // No blur takes the hard edge, since Smoothstep would divide by zero.
          float a = shadowBlurPx > 0 ? 1 - Smoothstep(-shadowBlurPx * 0.6f, shadowBlurPx, sd) : (sd < 0 ? 1.0f : 0.0f);
          if (a > 0) pic.Blend(x, y, Color(0, 0, 0.05f, shadowAlpha), a);
        }
      // Drawn after the shadow, which would otherwise darken the white body.
      PicturePainter(pic).RoundedRect(body, radiusPx, Color(1, 1, 1, 1));
    });
  });
}

SpritePtr PictureKit::RoundedRect(float radiusPx) {
  radiusPx = std::max(0.0f, radiusPx);
  return Cached(Key("rrect", {radiusPx}), [&] {
    int inner = static_cast<int>(std::ceil(radiusPx)) * 2 + 8;
    int S = inner + 2;
    Sprite::Options o;
    // Radius 10 gives a picture of 30 pixels and a border of 12, so 6 pixels in the middle
    // stretch.
    o.border = Insets::All(std::ceil(radiusPx) + 2);
    o.outset = Insets::All(1);
    return Deferred(S, S, o, [inner, radiusPx](Picture& pic) {
      PicturePainter(pic).RoundedRect({1, 1, static_cast<float>(inner), static_cast<float>(inner)}, radiusPx, Color(1, 1, 1, 1));
    });
  });
}

SpritePtr PictureKit::IconSprite(Icon icon, int sizePx) {
  sizePx = std::max(8, sizePx);
  return Cached(Key("icon", {double(static_cast<int>(icon)), double(sizePx)}), [&] {
    return Deferred(sizePx, sizePx, Sprite::Options{}, [icon, sizePx](Picture& pic) {
      PicturePainter pt(pic);
      float S = static_cast<float>(sizePx);
      Vec2 c{S * 0.5f, S * 0.5f};
      // Half the size less a pixel of margin; the shapes below are mostly fractions of it, so
      // icons scale as a whole.
      float u = S * 0.5f - 1.0f;
      Rect all{0, 0, S, S};
      Color white(1, 1, 1, 1);
      switch (icon) {
        case Icon::Coin: {
          Color gold = Color::Hex(0xF5C542), deep = Color::Hex(0xC9902A), light = Color::Hex(0xFFE08A);
          pt.Circle(c, u * 0.96f, deep);
          // Raised a little over the darker disc, which leaves a rim of 0.04 at the top and 0.12
          // at the bottom and looks like thickness.
          pt.Circle(c + Vec2{0, -u * 0.04f}, u * 0.88f, gold);
          pt.Ring(c, u * 0.62f, u * 0.70f, deep.WithAlpha(0.8f));
          pt.Polygon(StarPoints(c, u * 0.42f, u * 0.19f), deep.WithAlpha(0.9f));
          // From 195 to 255 degrees the arc lies at the upper left, where the light comes from.
          pt.Fill([&](Vec2 p) { return SdArc(p, c, u * 0.78f, u * 0.05f, 195.0f, 60.0f); }, light.WithAlpha(0.9f), all);
          break;
        }
        case Icon::Dollar: {
          Color green = Color::Hex(0x2ECC71), deep = Color::Hex(0x1E9E55);
          pt.Circle(c, u * 0.96f, deep);
          pt.Circle(c + Vec2{0, -u * 0.04f}, u * 0.88f, green);
          float r = u * 0.2f, hw = u * 0.075f;
          // The centres are one radius above and below the middle, so the two arcs meet there and
          // form an S.
          Vec2 up = c + Vec2{0, -r}, down = c + Vec2{0, r};
          pt.Fill([&](Vec2 p) {
            float a = SdArc(p, up, r, hw, 90.0f, 240.0f);
            float b = SdArc(p, down, r, hw, 270.0f, 240.0f);
            float bar = PicturePainter::SdSegment(p, c + Vec2{0, -u * 0.6f}, c + Vec2{0, u * 0.6f}, u * 0.05f);
            // One fill of the union; three separate fills would blend their smoothed edges twice
            // where they cross.
            return std::min({a, b, bar});
          }, white, all);
          break;
        }
        case Icon::Heart:
        case Icon::HeartLost: {
          bool lost = icon == Icon::HeartLost;
          Color col = lost ? Color::Hex(0x6B7280) : Color::Hex(0xE74C3C);
          // The unit heart is 1.2 wide, so this makes it 80% of the picture: 100 pixels give about
          // 66.7 per unit.
          float k = S * 0.8f / 1.2f;
          Vec2 tip{c.x, c.y + 0.55f * k};
          // Flips y, as the unit heart points up, and multiplies by k so that the distance is in
          // pixels again.
          auto field = [&](Vec2 p) { return SdHeartUnit({(p.x - tip.x) / k, (tip.y - p.y) / k}) * k; };
          pt.FillShaded(field, [&](Vec2 p) { return Mul(col, 1.08f - 0.2f * Clamp01((p.y - (tip.y - 1.1f * k)) / (1.1f * k))); }, all);
          if (!lost) pt.Circle(c + Vec2{-0.28f * k, -0.28f * k}, 0.09f * k, Color(1, 1, 1, 0.55f));
          break;
        }
        case Icon::Star: {
          pt.Polygon(StarPoints(c + Vec2{0, u * 0.06f}, u * 0.98f, u * 0.45f), Color::Hex(0xD9A425));
          pt.Polygon(StarPoints(c + Vec2{0, u * 0.04f}, u * 0.86f, u * 0.39f), Color::Hex(0xF5C542));
          pt.Polygon(StarPoints(c + Vec2{0, -u * 0.02f}, u * 0.4f, u * 0.18f), Color::Hex(0xFFE08A).WithAlpha(0.7f));
          break;
        }
        case Icon::Bomb: {
          Vec2 body = c + Vec2{-0.08f * u, 0.12f * u};
          float br = 0.7f * u;
          // The cap sits 0.62 of u from the body's centre at 45 degrees; 0.7071 is the share of
          // that on each axis.
          Vec2 capPos = body + Vec2{0.62f * u * 0.7071f, -0.62f * u * 0.7071f};
          Vec2 fuseEnd = c + Vec2{0.72f * u, -0.78f * u};
          // The fuse comes first so that the cap and the spark cover its two ends.
          pt.Line(capPos, fuseEnd, 0.09f * u, Color::Hex(0xC8A165));
          pt.Polygon(RotatedBox(capPos, {0.16f * u, 0.13f * u}, 45.0f), Color::Hex(0x4B5063));
          pt.FillShaded([&](Vec2 p) { return PicturePainter::SdCircle(p, body, br); },
                        [&](Vec2 p) {
                          float t = Clamp01(((p - body).Length()) / br);
                          return Color::Lerp(Color::Hex(0x474C61), Color::Hex(0x1F2230), t);
                        },
                        all);
          pt.Circle(body + Vec2{-0.28f * u, -0.28f * u}, 0.14f * u, Color(1, 1, 1, 0.35f));
          pt.Polygon(StarPoints(fuseEnd, 0.22f * u, 0.09f * u, 6), Color::Hex(0xFF9F1C));
          pt.Circle(fuseEnd, 0.08f * u, Color::Hex(0xFFE66D));
          break;
        }
        case Icon::Gear: {
          pt.Fill([&](Vec2 p) {
            Vec2 v = p - c;
            float d = v.Length() - 0.64f * u;
            for (int i = 0; i < 8; ++i) {
              // Turning the point back is the same as turning the tooth forward, so one upright
              // box serves all eight teeth.
              Vec2 q = v.Rotated(-i * 45.0f);
              Rect tooth{0.45f * u, -0.15f * u, 0.48f * u, 0.3f * u};
              d = std::min(d, PicturePainter::SdRoundedBox(q, tooth, 0.06f * u));
            }
            // The maximum with the negated circle cuts the hole out, after the teeth are joined to
            // the disc.
            return std::max(d, -(v.Length() - 0.27f * u));
          }, white, all);
          break;
        }
        case Icon::BackArrow: {
          float w = 0.17f * u;
          // The arrow's tip, an end shared by all three strokes, so they join without a gap.
          Vec2 b = c + Vec2{-0.5f * u, 0};
          pt.Fill([&](Vec2 p) {
            float a = PicturePainter::SdSegment(p, c + Vec2{0.0f, -0.5f * u}, b, w * 0.5f);
            float d = PicturePainter::SdSegment(p, b, c + Vec2{0.0f, 0.5f * u}, w * 0.5f);
            float s = PicturePainter::SdSegment(p, b, c + Vec2{0.55f * u, 0}, w * 0.5f);
            return std::min({a, d, s});
          }, white, all);
          break;
        }
        case Icon::Close: {
          float w = 0.17f * u, e = 0.5f * u;
          pt.Fill([&](Vec2 p) {
            float a = PicturePainter::SdSegment(p, c + Vec2{-e, -e}, c + Vec2{e, e}, w * 0.5f);
            float b = PicturePainter::SdSegment(p, c + Vec2{e, -e}, c + Vec2{-e, e}, w * 0.5f);
            return std::min(a, b);
          }, white, all);
          break;
        }
      }
    });
  });
}

namespace {
constexpr uint32_t kAvatarColors[] = {0x5B8DEF, 0xF0A04B, 0x4CC38A, 0xE66A8C, 0x9B6CF0, 0xF2C94C, 0x45B7D1, 0xEF6F5E};
}

// Follows the table, so a new colour needs no other change.
int PictureKit::AvatarCount() { return static_cast<int>(std::size(kAvatarColors)); }

SpritePtr PictureKit::Avatar(int index, int sizePx) {
  int n = AvatarCount();
  // The second remainder brings negative indices into range: with 8 colours, -1 gives 7, and 8
  // gives 0.
  index = ((index % n) + n) % n;
  sizePx = std::max(16, sizePx);
  return Cached(Key("avatar", {double(index), double(sizePx)}), [&] {
    return Deferred(sizePx, sizePx, Sprite::Options{}, [index, sizePx](Picture& pic) {
      PicturePainter pt(pic);
      float S = static_cast<float>(sizePx);
      Vec2 c{S * 0.5f, S * 0.5f};
      float u = S * 0.5f - 1.0f;
      Color bg = Color::Hex(kAvatarColors[index]);
      Color fig = Color::Lerp(bg, Color(1, 1, 1, 1), 0.72f);
      auto disc = [&](Vec2 p) { return PicturePainter::SdCircle(p, c, u); };
      pt.FillShaded(disc, [&](Vec2 p) { return Mul(bg, 1.1f - 0.25f * Clamp01((p.y) / S)); }, {0, 0, S, S});
      // The maximum with the disc cuts the head, and below the shoulders, off at the badge's round
      // edge.
      pt.Fill([&](Vec2 p) { return std::max(PicturePainter::SdCircle(p, c + Vec2{0, -0.16f * u}, 0.32f * u), disc(p)); }, fig,
              {0, 0, S, S});
      pt.Fill([&](Vec2 p) {
        Vec2 q = p - (c + Vec2{0, 0.72f * u});
        float rx = 0.62f * u, ry = 0.46f * u;
        // The ellipse's relative radius: 1 on the outline, less inside. Scaled by the smaller
        // half-axis it approximates a distance in pixels, which is exact only on the outline.
        float k = std::sqrt((q.x / rx) * (q.x / rx) + (q.y / ry) * (q.y / ry));
        return std::max((k - 1) * std::min(rx, ry), disc(p));
      }, fig, {0, 0, S, S});
    });
  });
}

// The next request for a picture builds it anew with a new id, so a back end sees it as another
// texture.
void PictureKit::ClearCache() { Cache().clear(); }
size_t PictureKit::CacheSize() { return Cache().size(); }

}  // namespace bd::engine
