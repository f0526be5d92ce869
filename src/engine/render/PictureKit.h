#pragma once
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace bd::engine {

// The pictures the game draws by code instead of art files. Each call builds its picture once
// (anti-aliased, on the CPU) and then returns the cached sprite, so scenes can ask freely.
// UI pictures use 100 pixels per unit (one pixel per canvas unit); world pictures are sized in
// world units by their style.
class PictureKit {
 public:
  enum class Icon { Coin, Dollar, Heart, HeartLost, Star, Bomb, Gear, BackArrow, Close };

  struct WheelStyle {
    int diameterPx = 512;
    float worldDiameter = 3.0f;
    Color wood = Color::Hex(0xC48A4E);      // light heart wood
    Color woodDark = Color::Hex(0x8E5429);  // towards the rim
    Color ring = Color::Hex(0x6E3F1E);      // growth rings and grain
    Color rim = Color::Hex(0x4A2812);
    int rings = 7;
    uint32_t seed = 1;
    bool face = false;  // boss wheels: eyes and a frown
  };

  struct KnifeStyle {
    int widthPx = 64;
    int lengthPx = 256;
    float worldLength = 1.6f;
    Vec2 pivot{0.5f, 0.5f};
    Color blade = Color::Hex(0xD9DEE6);
    Color bladeShade = Color::Hex(0x9AA4B2);
    Color guard = Color::Hex(0x3A3F4B);
    Color handle = Color::Hex(0x5A3720);
    Color handleDark = Color::Hex(0x3B2313);
  };

  // A disc (particles, dots, plain round buttons); white tints to any colour.
  static SpritePtr Circle(int diameterPx, Color color = {}, float pixelsPerUnit = 100);
  static SpritePtr Ring(int diameterPx, float thicknessPx, Color color = {}, float pixelsPerUnit = 100);
  static SpritePtr Wheel(const WheelStyle& style);
  static SpritePtr Wheel() { return Wheel(WheelStyle{}); }
  static SpritePtr Knife(const KnifeStyle& style);
  static SpritePtr Knife() { return Knife(KnifeStyle{}); }
  // A filled polygon of points in pixels of a width x height picture (origin top-left).
  static SpritePtr Polygon(const std::vector<Vec2>& points, int widthPx, int heightPx, Color color = {},
                           float pixelsPerUnit = 100);
  // Top colour to bottom colour; stretches cleanly to any size.
  static SpritePtr VerticalGradient(Color top, Color bottom, int heightPx = 256);
  // A white nine-slice rounded rectangle with a soft dark shadow drawn outside it (outset); tint
  // with the panel colour.
  static SpritePtr RoundedPanel(float radiusPx = 24, float shadowBlurPx = 18, float shadowOffsetPx = 8,
                                float shadowAlpha = 0.45f);
  // A white nine-slice rounded rectangle without a shadow (buttons, fields, bars).
  static SpritePtr RoundedRect(float radiusPx = 24);
  static SpritePtr IconSprite(Icon icon, int sizePx = 128);
  // A round head picture: a coloured background and a simple figure; the index picks the colours.
  static SpritePtr Avatar(int index, int sizePx = 256);
  static int AvatarCount();

  static void ClearCache();
  static size_t CacheSize();
};

}  // namespace bd::engine
