#pragma once
#include "engine/render/Sprite.h"
#include "engine/render/WorldDrawable.h"

namespace bd::engine {

// Draws a sprite at its transform: world position, rotation and scale, the sprite's pivot on
// the position. Colour tints (and its alpha fades) the picture.
class SpriteRenderer : public WorldDrawable {
 public:
  const SpritePtr& sprite() const { return sprite_; }
  void SetSprite(SpritePtr s) { sprite_ = std::move(s); }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void SetFlipX(bool f) { flipX_ = f; }
  bool flipY() const { return flipY_; }
  void SetFlipY(bool f) { flipY_ = f; }
  // Drawn size in local units; (0, 0) uses the sprite's own size.
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  // The size actually drawn in local units (before the transform's scale).
  Vec2 drawnSize() const;
  // World positions of the picture's bottom-left, top-left, top-right and bottom-right corners.
  void GetWorldCorners(Vec2 out[4]) const;

  void Draw(DrawList& list, const Affine2& worldToScreen) override;

 private:
  SpritePtr sprite_;
  Color color_{1, 1, 1, 1};
  bool flipX_ = false, flipY_ = false;
  Vec2 size_{};
};

}  // namespace bd::engine
