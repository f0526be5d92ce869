/*
 * Paints 2D shapes with the CPU into 32-bit pixels that the caller owns: solid quads, images,
 * coverage masks and indexed triangles, with premultiplied colour blended over an opaque target.
 * SetTarget must come first, and it resets the clip, so SetClip belongs after it. The draw calls
 * map their corners to target pixels, drop input that is not finite and end in one of two
 * rasterisers: Parallelogram for quads, Triangle for meshes and for quads whose corners do not
 * form a parallelogram. Parallelogram picks the cheapest row loop that fits, from plain fill
 * through straight copy and the shared column tables of UprightRow to a smoothed sample at each
 * pixel. Coordinates inside images are in texels with centres on whole numbers, which is where the
 * many halves come from.
 */
#include "engine/render/SoftwareCanvas.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bd::engine {

namespace {

// An axis-aligned quad (origin, its right and lower corners, edges across and down) is put on
// whole pixels, so that the pieces of a sliced panel meet without seams. False: nothing is left.
bool SnapToPixels(Vec2& origin, Vec2 right, Vec2 below, Vec2& across, Vec2& down) {
  // A turned quad goes on unsnapped, since rounding its corners would bend it. For an upright one,
  // x edges at 10.4 and 20.6 become 10 and 21, and a neighbour that starts at 20.6 also rounds to
  // 21, so the two meet. Mirrored quads keep their negative extent.
  if (std::fabs(across.y) >= 1e-3f || std::fabs(down.x) >= 1e-3f) return true;
  const float x0 = std::round(origin.x), x1 = std::round(right.x), y0 = std::round(origin.y), y1 = std::round(below.y);
  // Less than half a pixel can round away to nothing: edges at 10.1 and 10.4 both give 10.
  if (x0 == x1 || y0 == y1) return false;
  origin = {x0, y0};
  across = {x1 - x0, 0};
  down = {0, y1 - y0};
  return true;
}

constexpr uint32_t kOpaque = 0xFF000000u;
// The whole texel is the value shifted right by 16, and the samplers take the next 8 bits as blend
// weight: 1.5 is 98304, so texel 1 with weight 128.
constexpr int64_t kOne = 1 << 16;  // texel coordinates are 16.16 fixed point

// 0..255 -> 0..256, so that 255 multiplies as one.
inline uint32_t Widen(uint32_t b) { return b + (b >> 7); }
// Clamps before scaling, so colours outside 0..1 cannot spill into a neighbouring byte; 0.5 gives
// 128.
uint32_t Byte(float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); }

// a + (b - a) * f / 256 on all four bytes; f in 0..256.
[[gnu::always_inline]] inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  // Two channels share one multiplication, 16 bits apart. The largest sum is 255 * 256 = 65280, so
  // a lane never carries into the next. The alpha and green pair is moved down 8 bits first, which
  // leaves its result already in place and needs no shift back.
  const uint32_t g = 256 - f;
  uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// Premultiplied source over an opaque destination.
[[gnu::always_inline]] inline uint32_t Over(uint32_t dst, uint32_t src) {
  // With alpha 255 the factor is 1, and 255 * 1 >> 8 is 0, so an opaque source fully replaces the
  // target; with alpha 0 it is 256 and the target stays. The plain addition below cannot overflow
  // a byte as long as no source channel exceeds the source alpha, so straight colours must go
  // through Mix instead.
  const uint32_t keep = 256 - (src >> 24);
  uint32_t rb = (((dst & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
  uint32_t g = (((dst & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
  return kOpaque | ((src & 0x00FFFFFFu) + rb + g);
}

// A straight colour 0xRRGGBB at coverage `a` (0..256) over an opaque destination.
inline uint32_t Mix(uint32_t dst, uint32_t rgb, uint32_t a) {
  // Coverage above 256 would wrap this unsigned difference, so callers scale through Widen and the
  // tint's alpha, which stay within 256.
  const uint32_t keep = 256 - a;
  uint32_t rb = (((dst & 0x00FF00FFu) * keep + (rgb & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
  uint32_t g = (((dst & 0x0000FF00u) * keep + (rgb & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
  return kOpaque | rb | g;
}

// The part of a line a + b * x that lies in [0, 1), as an interval of x.
inline bool UnitSpan(double a, double b, double& lo, double& hi) {
  // A line that hardly changes along x is either inside for the whole row or outside for it; this
  // also keeps the division below away from zero.
  if (std::fabs(b) < 1e-12) {
    if (a < 0 || a >= 1) return false;
    return true;  // the whole line: lo and hi stay
  }
  // The interval passed in is narrowed, not replaced, so calls for s and t can be chained on the
  // same lo and hi. For a = -0.25 and b = 0.125 the line enters at x = 2 and leaves at x = 10. A
  // falling line gives the ends in reverse, hence the swap.
  double x0 = -a / b, x1 = (1 - a) / b;
  if (x0 > x1) std::swap(x0, x1);
  lo = std::max(lo, x0);
  hi = std::min(hi, x1);
  return lo < hi;
}

// The texels a quad may read: [x0, x1) x [y0, y1) of its image, at least one texel.
struct Region {
  // Smoothing is clamped to this box, so a piece cut from a larger image does not pick up colour
  // from the texels beside it.
  int x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

template <class T>
inline T Fetch(const T* px, int w, int x, int y) {
  // The index is computed in size_t so that a large image cannot overflow int.
  return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

// Smoothed sample at 16.16 texel coordinates (texel centres on whole numbers), clamped to the
// region. `stride`: pixels a row; the right and lower neighbours of the region's last texels
// must exist (CanvasImage repeats its last column and row), and are read with weight 0 there.
#if defined(__SSE2__)
// The same sample as four 16-bit lanes (B, G, R, A) in the low half.
[[gnu::always_inline]] inline __m128i Bilinear16(const uint32_t* px, int stride, const Region& r, int64_t u, int64_t v) {
  // At the upper limit the fraction bits are zero, so the last texel is taken alone, although its
  // neighbour is still loaded.
  u = std::clamp<int64_t>(u, int64_t{r.x0} << 16, int64_t{r.x1 - 1} << 16);
  v = std::clamp<int64_t>(v, int64_t{r.y0} << 16, int64_t{r.y1 - 1} << 16);
  const uint32_t* p = px + static_cast<size_t>(v >> 16) * static_cast<size_t>(stride) + static_cast<size_t>(u >> 16);
  const short fx = static_cast<short>((u >> 8) & 0xFF), fy = static_cast<short>((v >> 8) & 0xFF);
  // Four channels of two texels in 16-bit lanes: the rows blended, then the two columns.
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
  // The two products add up to at most 255 * 256 = 65280, which fits an unsigned 16-bit lane; the
  // shift must therefore be the logical one, not the arithmetic one.
  const __m128i rows = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - fy))), _mm_mullo_epi16(bottom, _mm_set1_epi16(fy))), 8);
  // The left texel sits in the low half and gets 256 - fx, the right one in the high half and gets
  // fx. Adding the high half onto the low one finishes the blend, so callers may use just the low
  // four lanes of the result.
  const __m128i m = _mm_mullo_epi16(rows, _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)), _mm_set1_epi16(fx)));
  return _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
}

// pair[0] + (pair[1] - pair[0]) * f / 256 as four 16-bit lanes in the low half.
[[gnu::always_inline]] inline __m128i LerpPair16(const uint32_t* pair, short f) {
  const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)), _mm_setzero_si128());
  const __m128i m = _mm_mullo_epi16(two, _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - f)), _mm_set1_epi16(f)));
  return _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
}

// Two premultiplied pixels (16-bit lanes) over two opaque ones at `dst`.
[[gnu::always_inline]] inline void Over2(uint32_t* dst, __m128i src) {
  const __m128i zero = _mm_setzero_si128();
  __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
  // Copies the alpha lane of each pixel over its four lanes, so that one multiplication scales
  // both target pixels by 256 - alpha. A fully transparent premultiplied source leaves the target
  // as it was, so no test is needed first.
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
  d = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), alpha)), 8);
  const __m128i out = _mm_or_si128(_mm_packus_epi16(_mm_add_epi16(src, d), zero), _mm_set1_epi32(static_cast<int>(kOpaque)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), out);
}
#endif

// One packed pixel from the same sample, for the odd pixel at the end of a pair loop and for
// Triangle. Both branches need the extra column and row in memory described above.
[[gnu::always_inline]] inline uint32_t Bilinear(const uint32_t* px, int stride, const Region& r, int64_t u, int64_t v) {
  u = std::clamp<int64_t>(u, int64_t{r.x0} << 16, int64_t{r.x1 - 1} << 16);
  v = std::clamp<int64_t>(v, int64_t{r.y0} << 16, int64_t{r.y1 - 1} << 16);
#if defined(__SSE2__)
  const __m128i sum = Bilinear16(px, stride, r, u, v);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#else
  const uint32_t* p = px + static_cast<size_t>(v >> 16) * static_cast<size_t>(stride) + static_cast<size_t>(u >> 16);
  const int fx = static_cast<int>((u >> 8) & 0xFF), fy = static_cast<int>((v >> 8) & 0xFF);
  uint32_t upper = Lerp(p[0], p[1], static_cast<uint32_t>(fx));
  uint32_t lower = Lerp(p[stride], p[stride + 1], static_cast<uint32_t>(fx));
  return Lerp(upper, lower, static_cast<uint32_t>(fy));
#endif
}

inline uint32_t BilinearCoverage(const uint8_t* px, int w, const Region& r, int64_t u, int64_t v) {
  u = std::clamp<int64_t>(u, int64_t{r.x0} << 16, int64_t{r.x1 - 1} << 16);
  v = std::clamp<int64_t>(v, int64_t{r.y0} << 16, int64_t{r.y1 - 1} << 16);
  const int x = static_cast<int>(u >> 16), y = static_cast<int>(v >> 16);
  // Coverage bytes come without a repeated border, so the neighbours are held inside the region
  // here rather than read past the end of the row or the array.
  const int x1 = std::min(x + 1, r.x1 - 1), y1 = std::min(y + 1, r.y1 - 1);
  const uint32_t fx = static_cast<uint32_t>((u >> 8) & 0xFF), fy = static_cast<uint32_t>((v >> 8) & 0xFF);
  uint32_t top = Fetch(px, w, x, y) * (256 - fx) + Fetch(px, w, x1, y) * fx;
  uint32_t bottom = Fetch(px, w, x, y1) * (256 - fx) + Fetch(px, w, x1, y1) * fx;
  // Two weights of 8 bits were multiplied in, so 16 bits come off: full coverage gives 255 * 256 *
  // 256 >> 16 = 255. The result is 0..255, and the caller widens it.
  return (top * (256 - fy) + bottom * fy) >> 16;
}

// Colour and alpha modulation on premultiplied pixels: each channel times its factor (0..256).
struct Tint {
  uint32_t r = 256, g = 256, b = 256, a = 256;
  uint32_t rgb = 0xFFFFFF;  // the straight colour, for coverage and solid shapes
  bool identity = true;

  Tint() = default;
  // The colour factors already contain the alpha because they act on premultiplied pixels. White
  // at alpha 0.5 has alpha byte 128, widened to 129, so all four factors are 129 and Solid gives
  // 255 * 129 >> 8 = 128 in each channel. This also keeps each channel at or below alpha, which
  // Over relies on.
  explicit Tint(Color c) {
    const uint32_t br = Byte(c.r), bg = Byte(c.g), bb = Byte(c.b), ba = Byte(c.a);
    rgb = (br << 16) | (bg << 8) | bb;
    a = Widen(ba);
    r = (Widen(br) * a) >> 8, g = (Widen(bg) * a) >> 8, b = (Widen(bb) * a) >> 8;
    // True just for white at full alpha after rounding to bytes; the row loops use it to skip the
    // multiplication, and together with an opaque image to skip reading the target.
    identity = r == 256 && g == 256 && b == 256 && a == 256;
  }
  uint32_t Apply(uint32_t c) const {
    return ((((c >> 24) * a) >> 8) << 24) | (((((c >> 16) & 0xFF) * r) >> 8) << 16) | (((((c >> 8) & 0xFF) * g) >> 8) << 8) |
           (((c & 0xFF) * b) >> 8);
  }
  // The solid colour premultiplied.
  uint32_t Solid() const { return Apply(kOpaque | 0xFFFFFF); }
};

// One row of an unturned image quad from texel row `v` (16.16). Each column's left texel and
// weights (256 - f four times, then f four times) are the same for every row: `texel` and
// `weight` hold them from column `x0` on.
void UprightRow(const CanvasImage& image, const Tint& tint, const Region& reg, uint32_t* row, int xs, int xe, int x0,
                const int* columnTexel, const uint16_t* columnWeight, int64_t v, std::vector<uint32_t>& rowTexels) {
  // The two texel rows blended (and tinted) once over the texels the span reads; then each
  // pixel blends two neighbours of that row.
  v = std::clamp<int64_t>(v, int64_t{reg.y0} << 16, int64_t{reg.y1 - 1} << 16);
  // The row below the region's last one is replaced by the last one itself, so a slice does not
  // blend in what lies under it.
  const int ty = static_cast<int>(v >> 16), ty1 = std::min(ty + 1, reg.y1 - 1);
  const uint32_t fy = static_cast<uint32_t>((v >> 8) & 0xFF);
  // Shifts both tables so that they are indexed by the target column x instead of by the distance
  // from x0; each column has 8 weights.
  const int* texel = columnTexel - x0;
  const uint16_t* weight = columnWeight - static_cast<ptrdiff_t>(x0) * 8;
  // Texels run one way along the row, forwards or mirrored, so the two ends of the span give the
  // range. One more texel is added on the right for the neighbour of the last column, unless the
  // region ends there.
  const int tx0 = std::min(texel[xs], texel[xe - 1]);
  const int tx1 = std::min(reg.x1 - 1, std::max(texel[xs], texel[xe - 1]) + 1);
  const uint32_t* top = image.Row(ty);
  const uint32_t* bottom = image.Row(ty1);
  // One entry more than the texels tx0..tx1, for the repeated neighbour written further down. The
  // vector belongs to the caller and is reused from row to row, which avoids an allocation each
  // time.
  rowTexels.resize(static_cast<size_t>(tx1 - tx0 + 2));
  uint32_t* buf = rowTexels.data();
  int i = tx0;
#if defined(__SSE2__)
  {
    // Four texels at a time: the same sums as below, lane by lane.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - fy)), take = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i tintLanes = _mm_set_epi16(static_cast<short>(tint.a), static_cast<short>(tint.r), static_cast<short>(tint.g),
                                            static_cast<short>(tint.b), static_cast<short>(tint.a), static_cast<short>(tint.r),
                                            static_cast<short>(tint.g), static_cast<short>(tint.b));
    auto blend = [&](__m128i t, __m128i b) {
      __m128i c = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, keep), _mm_mullo_epi16(b, take)), 8);
      return tint.identity ? c : _mm_srli_epi16(_mm_mullo_epi16(c, tintLanes), 8);
    };
    // Stops while four whole texels are left in the range; the scalar loop below takes the
    // remaining ones, or the whole range without SSE2.
    for (; i + 3 <= tx1; i += 4) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
      const __m128i lo = blend(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i hi = blend(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + (i - tx0)), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  for (; i <= tx1; ++i) {
    uint32_t c = fy ? Lerp(top[i], bottom[i], fy) : top[i];
    if (!tint.identity) c = tint.Apply(c);
    buf[i - tx0] = c;
  }
  // Flat stretches such as panel interiors are common enough in a row to test for: if the blended
  // texels are all equal, blending neighbours would give the same colour again, so the span is
  // filled or blended with one value.
  const bool uniform = std::all_of(buf + 1, buf + (tx1 - tx0 + 1), [first = buf[0]](uint32_t c) { return c == first; });
  const bool opaque = image.opaque && tint.identity;
  if (uniform) {
    const uint32_t c = buf[0];
    if ((c >> 24) == 255) std::fill(row + xs, row + xe, c | kOpaque);
    else if (c) for (int x = xs; x < xe; ++x) row[x] = Over(row[x], c);
    return;
  }
  const int last = tx1 - tx0;
  buf[last + 1] = buf[last];  // the right neighbour of the last, read with weight 0
  // From here on buf is indexed by the image's own texel column, as the values in the table are.
  buf -= tx0;
  int x = xs;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Loads the texel and its right neighbour together and applies the eight prepared weights, the
  // left four to the first texel and the right four to the second.
  auto lerp = [&](int at) {
    const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(buf + texel[at])), zero);
    const __m128i m = _mm_mullo_epi16(two, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + static_cast<ptrdiff_t>(at) * 8)));
    return _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
  };
  for (; x + 1 < xe; x += 2) {
    const __m128i two = _mm_unpacklo_epi64(lerp(x), lerp(x + 1));
    if (opaque)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(_mm_packus_epi16(two, two), _mm_set1_epi32(static_cast<int>(kOpaque))));
    else
      Over2(row + x, two);
  }
#endif
  for (; x < xe; ++x) {
    // Weight 4 of a column's eight is f itself, the share of the right neighbour, which is what
    // Lerp takes.
    const uint32_t c = Lerp(buf[texel[x]], buf[texel[x] + 1], weight[static_cast<ptrdiff_t>(x) * 8 + 4]);
    if (opaque) row[x] = c | kOpaque;
    else if (c >> 24) row[x] = Over(row[x], c);
  }
}

}  // namespace

// What Parallelogram paints with: an image, a coverage mask, or neither for a solid colour. The u
// and v ends may run backwards for a mirrored picture, while the region is kept in rising order.
struct SoftwareCanvas::Source {
  const CanvasImage* image = nullptr;
  const CoverageImage* coverage = nullptr;
  // The image region in texels: where the quad's u0, v0 and u1, v1 fall.
  double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  Region region;
  Tint tint;
};

PixelRect PixelRect::Intersect(const PixelRect& a, const PixelRect& b) {
  PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  // Rectangles that do not meet would come out with their right edge left of their left edge;
  // collapsing them to zero size keeps width and height from going negative.
  if (r.Empty()) return {r.x0, r.y0, r.x0, r.y0};
  return r;
}

// The pitch is in bytes and may exceed the row: a width of 100 needs at least 400. An unusable
// target is stored as null with zero size, which makes the clip empty, and the draw calls return
// on that before touching a pixel. The pixels are borrowed, so they must outlive the drawing.
void SoftwareCanvas::SetTarget(uint32_t* pixels, int width, int height, size_t pitch) {
  const bool ok = pixels && width > 0 && height > 0 && pitch >= static_cast<size_t>(width) * 4;
  pixels_ = ok ? pixels : nullptr;
  width_ = ok ? width : 0;
  height_ = ok ? height : 0;
  pitch_ = ok ? pitch : 0;
  ResetClip();
}

// Stays in force when the target changes, as SetTarget leaves these values alone. Fill and SetClip
// do not go through the mapping; they take target pixels.
void SoftwareCanvas::SetMapping(float offsetX, float offsetY, float scaleX, float scaleY) {
  offsetX_ = offsetX, offsetY_ = offsetY, scaleX_ = scaleX, scaleY_ = scaleY;
}

// Replaces the former clip rather than narrowing it. Cutting it to the target is what keeps the
// row loops inside the buffer, as they check no other bounds.
void SoftwareCanvas::SetClip(const PixelRect& clip) { clip_ = PixelRect::Intersect(clip, {0, 0, width_, height_}); }

void SoftwareCanvas::ResetClip() { clip_ = {0, 0, width_, height_}; }

// Overwrites without blending and honours the clip; whatever is in the top byte of rgb, the pixel
// ends up opaque.
void SoftwareCanvas::Fill(const PixelRect& area, uint32_t rgb) {
  PixelRect r = PixelRect::Intersect(area, clip_);
  if (r.Empty()) return;
  for (int y = r.y0; y < r.y1; ++y) std::fill(Row(y) + r.x0, Row(y) + r.x1, kOpaque | rgb);
}

// Corners go round the quad from the origin: right, opposite, below. The u and v ranges are
// fractions of the image, and a null image means a solid colour.
void SoftwareCanvas::DrawQuad(const CanvasImage* image, const Vec2 corners[4], float u0, float v0, float u1, float v1,
                              Color color) {
  if (clip_.Empty() || color.a <= 0) return;
  if (image && !image->valid()) return;
  Vec2 c[4];
  for (int i = 0; i < 4; ++i) {
    c[i] = Map(corners[i]);
    if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return;
  }
  if (!std::isfinite(u0) || !std::isfinite(v0) || !std::isfinite(u1) || !std::isfinite(v1)) return;
  Vec2 e1 = c[1] - c[0], e3 = c[3] - c[0];
  Vec2 gap = (c[2] - c[0]) - (e1 + e3);
  // In a parallelogram the opposite corner is the sum of the two edges. Corners (0,0), (10,0),
  // (12,10), (0,10) miss it by 2 and take the triangle path. The vertices made here carry mapped
  // positions, since Triangle does not map them again.
  if (gap.Length() > 0.01f) {
    // Not a parallelogram: two triangles, as a GPU would draw it.
    DrawVertex v[4];
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) v[i] = DrawVertex::Make(c[i], color, {us[i], vs[i]});
    Triangle(image, v[0], v[1], v[2]);
    Triangle(image, v[0], v[2], v[3]);
    return;
  }
  // Comes after the shape test because it rewrites the origin and both edges. The u and v range is
  // unchanged, so the picture stretches slightly to fill the snapped size.
  if (!SnapToPixels(c[0], c[1], c[3], e1, e3)) return;
  Source src;
  src.tint = Tint(color);
  src.image = image;
  if (image) {
    const double w = image->width, h = image->height;
    src.u0 = u0 * w, src.u1 = u1 * w, src.v0 = v0 * h, src.v1 = v1 * h;
    // In an image 64 wide, u from 0.25 to 0.5 gives the region 16..32, last texel 31. The limits
    // keep at least one texel even for an empty range or one outside the image, so the samplers
    // always have something valid to clamp to.
    src.region.x0 = std::clamp(static_cast<int>(std::lround(std::min(src.u0, src.u1))), 0, image->width - 1);
    src.region.x1 = std::clamp(static_cast<int>(std::lround(std::max(src.u0, src.u1))), src.region.x0 + 1, image->width);
    src.region.y0 = std::clamp(static_cast<int>(std::lround(std::min(src.v0, src.v1))), 0, image->height - 1);
    src.region.y1 = std::clamp(static_cast<int>(std::lround(std::max(src.v0, src.v1))), src.region.y0 + 1, image->height);
  }
  Parallelogram(src, c[0], e1, e3);
}

// Draws a mask such as text in one colour, always over its full size. Corners 0, 1 and 3 define
// the shape; corner 2 is not read and is taken to complete the parallelogram.
void SoftwareCanvas::DrawCoverage(const CoverageImage& image, const Vec2 corners[4], Color color) {
  if (clip_.Empty() || color.a <= 0 || image.width <= 0 || image.height <= 0 ||
      image.alpha.size() < static_cast<size_t>(image.width) * image.height)
    return;
  Vec2 c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = Map(corners[i == 2 ? 3 : i]);
    if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return;
  }
  Vec2 e1 = c[1] - c[0], e3 = c[2] - c[0];
  if (!SnapToPixels(c[0], c[1], c[2], e1, e3)) return;
  Source src;
  src.tint = Tint(color);
  src.coverage = &image;
  src.u1 = image.width, src.v1 = image.height;
  src.region = {0, 0, image.width, image.height};
  Parallelogram(src, c[0], e1, e3);
}

void SoftwareCanvas::Parallelogram(const Source& src, Vec2 c0, Vec2 e1, Vec2 e3) {
  const double det = static_cast<double>(e1.x) * e3.y - static_cast<double>(e1.y) * e3.x;
  // Edges that are parallel or have no length enclose nothing and would make the divisions below
  // blow up. Written as a negated comparison so that NaN is rejected too. A negative value is a
  // mirrored quad and is fine.
  if (!(std::fabs(det) > 1e-6)) return;
  // Bounds, clipped (in doubles: corners may lie far outside).
  double bx0 = c0.x, bx1 = c0.x, by0 = c0.y, by1 = c0.y;
  for (Vec2 p : {c0 + e1, c0 + e3, c0 + e1 + e3}) {
    bx0 = std::min<double>(bx0, p.x), bx1 = std::max<double>(bx1, p.x);
    by0 = std::min<double>(by0, p.y), by1 = std::max<double>(by1, p.y);
  }
  const int xa = static_cast<int>(std::max<double>(clip_.x0, std::floor(bx0)));
  const int xb = static_cast<int>(std::min<double>(clip_.x1, std::ceil(bx1)));
  const int ya = static_cast<int>(std::max<double>(clip_.y0, std::floor(by0)));
  const int yb = static_cast<int>(std::min<double>(clip_.y1, std::ceil(by1)));
  if (xa >= xb || ya >= yb) return;

  // s, t: where a point lies along e1 and e3 (0..1 inside); texel u, v follow them.
  const double dsdx = e3.y / det, dsdy = -e3.x / det, dtdx = -e1.y / det, dtdy = e1.x / det;
  const double du = src.u1 - src.u0, dv = src.v1 - src.v0;
  const double dudx = dsdx * du, dvdx = dtdx * dv;
  // Texels advanced per pixel along a row: 32 texels over a quad 64 pixels wide is 0.5 a pixel, so
  // stepU is 32768.
  const int64_t stepU = std::llround(dudx * kOne), stepV = std::llround(dvdx * kOne);
  // One texel a pixel, on texel centres: read straight, no smoothing.
  const double ucentre = src.u0 + ((0.5 - c0.x) * dsdx + (0.5 - c0.y) * dsdy) * du - 0.5;
  const double vcentre = src.v0 + ((0.5 - c0.x) * dtdx + (0.5 - c0.y) * dtdy) * dv - 0.5;
  // With a step of exactly one texel, it is enough that the first pixel's centre falls on a whole
  // texel for the others to do so too. A 16-texel image on 16 pixels from x = 8 gives ucentre =
  // -7.5 - 0.5 = -8, which is whole.
  const bool exact = std::fabs(dudx - 1) < 1e-6 && std::fabs(dvdx) < 1e-6 && std::fabs(dsdy * du) < 1e-6 &&
                     std::fabs(dtdy * dv - 1) < 1e-6 && std::fabs(ucentre - std::round(ucentre)) < 1e-3 &&
                     std::fabs(vcentre - std::round(vcentre)) < 1e-3;
  // Unturned: a row of pixels reads one pair of texel rows.
  const bool upright = std::fabs(dvdx) < 1e-9 && std::fabs(dsdy * du) < 1e-9;
  const Tint& tint = src.tint;
  const Region& reg = src.region;
  if (src.image && upright && !exact) {
    columnTexel_.resize(static_cast<size_t>(xb - xa));
    columnWeight_.resize(static_cast<size_t>(xb - xa) * 8);
    const int64_t uLo = int64_t{reg.x0} << 16, uHi = int64_t{reg.x1 - 1} << 16;
    for (int x = xa; x < xb; ++x) {
      const double uf = src.u0 + ((x + 0.5 - c0.x) * dsdx + (0.5 - c0.y) * dsdy) * du - 0.5;
      // Clamping here is what lets UprightRow use the table without checking columns. For uf =
      // 3.25 the fixed value is 212992: texel 3, f = 64, so the weights are four times 192 and
      // four times 64.
      const int64_t cu = std::clamp<int64_t>(std::llround(uf * kOne), uLo, uHi);
      const size_t i = static_cast<size_t>(x - xa);
      columnTexel_[i] = static_cast<int>(cu >> 16);
      const uint16_t f = static_cast<uint16_t>((cu >> 8) & 0xFF);
      std::fill_n(columnWeight_.data() + i * 8, 4, static_cast<uint16_t>(256 - f));
      std::fill_n(columnWeight_.data() + i * 8 + 4, 4, f);
    }
  }

  for (int y = ya; y < yb; ++y) {
    const double py = y + 0.5;
    // s and t at x = 0 of this row's centre line.
    const double sA = ((0 - c0.x) * dsdx + (py - c0.y) * dsdy), tA = ((0 - c0.x) * dtdx + (py - c0.y) * dtdy);
    // Starts from the clipped bounds; UnitSpan then cuts the interval by s and by t, and a row it
    // misses is skipped.
    double lo = xa + 0.5, hi = xb + 0.5;
    if (!UnitSpan(sA, dsdx, lo, hi) || !UnitSpan(tA, dtdx, lo, hi)) continue;
    // Keeps the pixels whose centres lie in the interval: lo = 2 and hi = 10 give xs = 2 and xe =
    // 10, so pixels 2 to 9. An interval narrower than a pixel may hold no centre at all.
    int xs = std::max(xa, static_cast<int>(std::ceil(lo - 0.5)));
    int xe = std::min(xb, static_cast<int>(std::ceil(hi - 0.5)));
    if (xs >= xe) continue;
    uint32_t* row = Row(y);
    const double s = sA + dsdx * (xs + 0.5), t = tA + dtdx * (xs + 0.5);
    // Taken at the centre of the first pixel painted; the half texel comes off because texel
    // centres are on whole numbers.
    const double uf = src.u0 + s * du - 0.5, vf = src.v0 + t * dv - 0.5;

    if (!src.image && !src.coverage) {
      const uint32_t solid = tint.Solid();
      if ((solid >> 24) == 255) std::fill(row + xs, row + xe, solid | kOpaque);
      else for (int x = xs; x < xe; ++x) row[x] = Over(row[x], solid);
      continue;
    }
    if (exact) {
      // Texel = pixel + offset; the span kept inside the region.
      const int ty = static_cast<int>(std::lround(vf));
      if (ty < reg.y0 || ty >= reg.y1) continue;
      int tx = static_cast<int>(std::lround(uf));
      // Start pixel and start texel move together to keep their pairing: with reg.x0 = 4, tx = 2
      // and xs = 10, painting begins at pixel 12 with texel 4.
      if (tx < reg.x0) xs += reg.x0 - tx, tx = reg.x0;
      xe = std::min(xe, xs + (reg.x1 - tx));
      if (src.image) {
        // Offset so that one index x serves both the target row and the texel row.
        const uint32_t* texels = src.image->Row(ty) + tx - xs;
        if (tint.identity && src.image->opaque) {
          std::copy(texels + xs, texels + xe, row + xs);
        } else if (tint.identity) {
          for (int x = xs; x < xe; ++x) {
            const uint32_t c = texels[x];
            if (c >> 24) row[x] = Over(row[x], c);
          }
        } else {
          for (int x = xs; x < xe; ++x) row[x] = Over(row[x], tint.Apply(texels[x]));
        }
      } else {
        const uint8_t* cov = src.coverage->alpha.data() + static_cast<size_t>(ty) * src.coverage->width + tx - xs;
        // Mix needs the straight colour because it applies the coverage itself; a premultiplied
        // one would be darkened twice by the alpha. Coverage 128 widens to 129, and with full
        // alpha stays 129 of 256.
        for (int x = xs; x < xe; ++x)
          if (cov[x]) row[x] = Mix(row[x], tint.rgb, (Widen(cov[x]) * tint.a) >> 8);
      }
      continue;
    }
    int64_t u = std::llround(uf * kOne), v = std::llround(vf * kOne);
    if (src.image && upright) {
      // The tables begin at column xa, not at this row's xs, so xa goes in as their origin. v is
      // passed unclamped, as UprightRow limits it.
      UprightRow(*src.image, tint, reg, row, xs, xe, xa, columnTexel_.data(), columnWeight_.data(), v, rowTexels_);
      continue;
    }
    if (src.image) {
      const uint32_t* texels = src.image->pixels.data();
      // Rows are stride pixels apart, not width, because of the repeated column at the end of
      // each.
      const int w = src.image->stride;
      int x = xs;
#if defined(__SSE2__)
      const __m128i tintLanes = _mm_set_epi16(static_cast<short>(tint.a), static_cast<short>(tint.r), static_cast<short>(tint.g),
                                              static_cast<short>(tint.b), static_cast<short>(tint.a), static_cast<short>(tint.r),
                                              static_cast<short>(tint.g), static_cast<short>(tint.b));
      const bool opaque = tint.identity && src.image->opaque;
      // Advances u and v by two steps along with x, so that the scalar loops below continue at the
      // right texel for a last odd pixel.
      for (; x + 1 < xe; x += 2, u += 2 * stepU, v += 2 * stepV) {
        __m128i two = _mm_unpacklo_epi64(Bilinear16(texels, w, reg, u, v), Bilinear16(texels, w, reg, u + stepU, v + stepV));
        if (!tint.identity) two = _mm_srli_epi16(_mm_mullo_epi16(two, tintLanes), 8);
        if (opaque)
          _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x),
                           _mm_or_si128(_mm_packus_epi16(two, two), _mm_set1_epi32(static_cast<int>(kOpaque))));
        else
          Over2(row + x, two);
      }
#endif
      // An opaque, untinted image needs no look at the target. The other two variants skip
      // transparent samples, and the last one tints before blending.
      if (tint.identity && src.image->opaque) {
        for (; x < xe; ++x, u += stepU, v += stepV) row[x] = kOpaque | Bilinear(texels, w, reg, u, v);
      } else if (tint.identity) {
        for (; x < xe; ++x, u += stepU, v += stepV) {
          const uint32_t c = Bilinear(texels, w, reg, u, v);
          if (c >> 24) row[x] = Over(row[x], c);
        }
      } else {
        for (; x < xe; ++x, u += stepU, v += stepV) {
          const uint32_t c = Bilinear(texels, w, reg, u, v);
          if (c >> 24) row[x] = Over(row[x], tint.Apply(c));
        }
      }
    } else {
      const uint8_t* cov = src.coverage->alpha.data();
      const int w = src.coverage->width;
      for (int x = xs; x < xe; ++x, u += stepU, v += stepV)
        if (uint32_t a = BilinearCoverage(cov, w, reg, u, v)) row[x] = Mix(row[x], tint.rgb, (Widen(a) * tint.a) >> 8);
    }
  }
}

// Takes indices in threes and ignores an incomplete rest: 7 indices draw two triangles. Positions
// are mapped on copies, so the caller's vertices stay unchanged.
void SoftwareCanvas::DrawTriangles(const CanvasImage* image, const DrawVertex* vertices, size_t vertexCount, const int* indices,
                                   size_t indexCount) {
  if (clip_.Empty() || !vertices || !indices) return;
  if (image && !image->valid()) return;
  for (size_t i = 0; i + 2 < indexCount; i += 3) {
    DrawVertex v[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      const int at = indices[i + static_cast<size_t>(k)];
      // The sign is tested before the cast, which would turn a negative index into a huge one. A
      // bad index drops its own triangle and the following ones are still drawn.
      ok = ok && at >= 0 && static_cast<size_t>(at) < vertexCount;
      if (!ok) break;
      v[k] = vertices[at];
      v[k].position = Map(v[k].position);
    }
    if (ok) Triangle(image, v[0], v[1], v[2]);
  }
}

// Expects positions already in target pixels. A pixel is painted when its centre is on the inner
// side of the three edges, and the same edge values, divided by the area, are the weights for
// colour and texture.
void SoftwareCanvas::Triangle(const CanvasImage* image, const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
  const DrawVertex* v[3] = {&a, &b, &c};
  for (const DrawVertex* p : v)
    if (!std::isfinite(p->position.x) || !std::isfinite(p->position.y) || !std::isfinite(p->uv.x) || !std::isfinite(p->uv.y)) return;
  auto edge = [](Vec2 p, Vec2 q, double x, double y) {
    // Twice the signed area of p, q and the point: zero on the line, with the sign telling the
    // side.
    return (static_cast<double>(q.x) - p.x) * (y - p.y) - (static_cast<double>(q.y) - p.y) * (x - p.x);
  };
  double area = edge(a.position, b.position, c.position.x, c.position.y);
  if (std::fabs(area) < 1e-9) return;
  // Puts the corners in one winding, so that inside means not negative for either order the caller
  // used. The ownership rule below depends on this too.
  if (area < 0) std::swap(v[1], v[2]), area = -area;
  const Vec2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;
  double bx0 = std::min({p0.x, p1.x, p2.x}), bx1 = std::max({p0.x, p1.x, p2.x});
  double by0 = std::min({p0.y, p1.y, p2.y}), by1 = std::max({p0.y, p1.y, p2.y});
  const int xa = static_cast<int>(std::max<double>(clip_.x0, std::floor(bx0)));
  const int xb = static_cast<int>(std::min<double>(clip_.x1, std::ceil(bx1)));
  const int ya = static_cast<int>(std::max<double>(clip_.y0, std::floor(by0)));
  const int yb = static_cast<int>(std::min<double>(clip_.y1, std::ceil(by1)));
  if (xa >= xb || ya >= yb) return;
  // Edges that own the pixels centred exactly on them (top and left edges), so that triangles
  // sharing an edge cover each of its pixels once.
  auto owns = [](Vec2 p, Vec2 q) { return (p.y == q.y && q.x < p.x) || q.y < p.y; };
  // Each flag belongs to the edge opposite the vertex with its number, matching w0, w1 and w2. Two
  // triangles on either side of an edge run along it in opposite directions, so the rule holds for
  // just one of them and translucent meshes show no double line.
  const bool own0 = owns(p1, p2), own1 = owns(p2, p0), own2 = owns(p0, p1);
  Region reg;
  // The whole image is open to a triangle, so uv outside 0..1 repeats the border texel instead of
  // wrapping round.
  if (image) reg = {0, 0, image->width, image->height};
  const double inv = 1.0 / area;
  // One colour over the whole triangle (as fills are): its tint made once.
  auto same = [](const DrawVertex& p, const DrawVertex& q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; };
  const bool flat = same(a, b) && same(a, c);
  const Tint flatTint(Color(a.r / 255.0f, a.g / 255.0f, a.b / 255.0f, a.a / 255.0f));
  for (int y = ya; y < yb; ++y) {
    uint32_t* row = Row(y);
    const double py = y + 0.5;
    for (int x = xa; x < xb; ++x) {
      const double px = x + 0.5;
      const double w0 = edge(p1, p2, px, py), w1 = edge(p2, p0, px, py), w2 = edge(p0, p1, px, py);
      if (w0 < 0 || w1 < 0 || w2 < 0 || (w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
      // The three weights sum to one; a vertex has weight 1 at its own position and 0 along the
      // edge opposite it.
      const double l0 = w0 * inv, l1 = w1 * inv, l2 = w2 * inv;
      auto mix = [&](uint8_t DrawVertex::*ch) {
        return static_cast<float>((v[0]->*ch * l0 + v[1]->*ch * l1 + v[2]->*ch * l2) / 255.0);
      };
      const Tint tint = flat ? flatTint : Tint(Color(mix(&DrawVertex::r), mix(&DrawVertex::g), mix(&DrawVertex::b), mix(&DrawVertex::a)));
      uint32_t c = tint.Solid();
      if (image) {
        // A uv of 0.5 in an image 64 wide gives 31.5, halfway between texels 31 and 32.
        const double u = (v[0]->uv.x * l0 + v[1]->uv.x * l1 + v[2]->uv.x * l2) * image->width - 0.5;
        const double t = (v[0]->uv.y * l0 + v[1]->uv.y * l1 + v[2]->uv.y * l2) * image->height - 0.5;
        c = tint.Apply(Bilinear(image->pixels.data(), image->stride, reg, std::llround(u * kOne), std::llround(t * kOne)));
      }
      if (c >> 24) row[x] = Over(row[x], c);
    }
  }
}

}  // namespace bd::engine
