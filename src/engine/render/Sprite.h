#pragma once
#include <memory>

#include "engine/render/Insets.h"
#include "engine/render/Picture.h"
#include "engine/render/Rect.h"

namespace bd::engine {

// A picture (or a part of one) as the game draws it: its size in world units, its pivot, and
// for UI panels the nine-slice border and the outset (a shadow drawn outside the rectangle).
// In the UI one sprite pixel is one canvas unit at 100 pixels per unit.
class Sprite {
 public:
  struct Options {
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};  // 0..1 of the sprite, from the bottom-left
    Insets border{};         // nine-slice borders, in picture pixels
    Insets outset{};         // picture pixels outside the drawn rectangle (shadows)
  };

  // The whole picture; null when the picture is.
  static std::shared_ptr<Sprite> Create(PicturePtr picture, Options options);
  static std::shared_ptr<Sprite> Create(PicturePtr picture) { return Create(std::move(picture), Options{}); }
  // The whole picture shown `worldSize` big (any aspect).
  static std::shared_ptr<Sprite> WithSize(PicturePtr picture, Vec2 worldSize, Vec2 pivot = {0.5f, 0.5f});

  const PicturePtr& picture() const { return picture_; }
  // The region of the picture in pixels (from the top-left).
  Rect pixelRect() const { return pixelRect_; }
  // Texture coordinates 0..1 of pixelRect.
  Rect uvRect() const;
  Vec2 size() const { return size_; }
  Vec2 pivot() const { return options_.pivot; }
  float pixelsPerUnit() const { return options_.pixelsPerUnit; }
  const Insets& border() const { return options_.border; }
  const Insets& outset() const { return options_.outset; }
  bool HasBorder() const { return options_.border.horizontal() > 0 || options_.border.vertical() > 0; }

 private:
  Sprite() = default;
  PicturePtr picture_;
  Rect pixelRect_;
  Vec2 size_;
  Options options_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace bd::engine
