#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"

namespace bd::engine {

Vec2 SpriteRenderer::drawnSize() const {
  if (size_.x > 0 && size_.y > 0) return size_;
  return sprite_ ? sprite_->size() : Vec2{};
}

void SpriteRenderer::GetWorldCorners(Vec2 out[4]) const {
  Vec2 s = drawnSize();
  Vec2 pivot = sprite_ ? sprite_->pivot() : Vec2{0.5f, 0.5f};
  float x0 = -pivot.x * s.x, x1 = (1 - pivot.x) * s.x, y0 = -pivot.y * s.y, y1 = (1 - pivot.y) * s.y;
  // Mirrored about the pivot: the picture's left edge goes where its right edge was.
  if (flipX_) x0 = -x0, x1 = -x1;
  if (flipY_) y0 = -y0, y1 = -y1;
  Affine2 m = Affine2::Of(*transform());
  out[0] = m.Apply({x0, y0});
  out[1] = m.Apply({x0, y1});
  out[2] = m.Apply({x1, y1});
  out[3] = m.Apply({x1, y0});
}

void SpriteRenderer::Draw(DrawList& list, const Affine2& worldToScreen) {
  if (!sprite_ || color_.a <= 0) return;
  Vec2 w[4];
  GetWorldCorners(w);
  // Screen order: top-left, top-right, bottom-right, bottom-left of the picture.
  Vec2 corners[4] = {worldToScreen.Apply(w[1]), worldToScreen.Apply(w[2]), worldToScreen.Apply(w[3]), worldToScreen.Apply(w[0])};
  Rect uv = sprite_->uvRect();
  list.AddQuad(sprite_->picture(), corners, uv.x, uv.y, uv.xMax(), uv.yMax(), color_);
}

}  // namespace bd::engine
