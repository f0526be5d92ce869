#pragma once
#include <functional>
#include <vector>

#include "engine/render/Picture.h"
#include "engine/render/Rect.h"

namespace bd::engine {

// Draws anti-aliased shapes into a picture. Shapes are signed distance fields in pixels
// (negative inside), so every edge gets the same soft one-pixel ramp and a larger feather gives
// a soft shadow. Coordinates are pixels from the top-left corner; pixel centres sit at +0.5.
class PicturePainter {
 public:
  using Field = std::function<float(Vec2)>;
  using Shader = std::function<Color(Vec2)>;

  explicit PicturePainter(Picture& picture) : picture_(picture) {}

  // Paints `c` where the field is inside `bounds` (grown by the feather), blending over.
  void Fill(const Field& field, Color c, Rect bounds, float feather = 1.0f);
  // Same, with a colour that depends on the position.
  void FillShaded(const Field& field, const Shader& shade, Rect bounds, float feather = 1.0f);

  void Circle(Vec2 centre, float radius, Color c, float feather = 1.0f);
  void Ring(Vec2 centre, float innerRadius, float outerRadius, Color c);
  void RoundedRect(Rect r, float radius, Color c, float feather = 1.0f);
  void Polygon(const std::vector<Vec2>& points, Color c);
  void Line(Vec2 a, Vec2 b, float width, Color c);
  void VerticalGradient(Rect r, Color top, Color bottom);

  static float SdCircle(Vec2 p, Vec2 centre, float radius);
  static float SdRoundedBox(Vec2 p, Rect r, float radius);
  static float SdSegment(Vec2 p, Vec2 a, Vec2 b, float halfWidth);
  // Exact distance to a simple polygon (either winding).
  static float SdPolygon(Vec2 p, const std::vector<Vec2>& points);
  static Rect BoundsOf(const std::vector<Vec2>& points);

  Picture& picture() { return picture_; }

 private:
  Picture& picture_;
};

}  // namespace bd::engine
