/*
 * Makes sprites that show a whole picture, with a size in world units, and turns their pixel
 * region into 0..1 texture coordinates.
 */
#include "engine/render/Sprite.h"

namespace bd::engine {

std::shared_ptr<Sprite> Sprite::Create(PicturePtr picture, Options options) {
  if (!picture) return nullptr;
  // A zero or negative scale would make the division for the size meaningless, so 100 stands in.
  if (options.pixelsPerUnit <= 0) options.pixelsPerUnit = 100;
  auto s = std::shared_ptr<Sprite>(new Sprite());
  s->pixelRect_ = {0, 0, static_cast<float>(picture->width()), static_cast<float>(picture->height())};
  s->size_ = s->pixelRect_.size() / options.pixelsPerUnit;
  s->options_ = options;
  s->picture_ = std::move(picture);
  return s;
}

std::shared_ptr<Sprite> Sprite::WithSize(PicturePtr picture, Vec2 worldSize, Vec2 pivot) {
  if (!picture) return nullptr;
  Options o;
  o.pivot = pivot;
  // The height sets the scale: 200 pixels shown 2 units high give 100 pixels per unit.
  if (worldSize.y > 0) o.pixelsPerUnit = picture->height() / worldSize.y;
  auto s = Create(std::move(picture), o);
  // Without a positive width, the size from Create stays, which keeps the picture's aspect.
  if (worldSize.x > 0 && worldSize.y > 0) s->size_ = worldSize;
  return s;
}

Rect Sprite::uvRect() const {
  float w = static_cast<float>(picture_->width()), h = static_cast<float>(picture_->height());
  return {pixelRect_.x / w, pixelRect_.y / h, pixelRect_.width / w, pixelRect_.height / h};
}

}  // namespace bd::engine
