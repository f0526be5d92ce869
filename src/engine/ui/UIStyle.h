/*
 * Compile-time constants that UIFactory takes its default colours, sizes and font sizes from, so a
 * change here reaches the widgets built with those defaults. Colours are written as 0xRRGGBB.
 */
#pragma once
#include "engine/core/Math.h"

namespace bd::engine {

// The one look of every screen: colours, sizes and type scale.
class UIStyle {
 public:
  static constexpr Color kBackgroundTop = Color::Hex(0x141A33);
  static constexpr Color kBackgroundBottom = Color::Hex(0x232B52);
  static constexpr Color kPanel = Color::Hex(0x2A335F);
  static constexpr Color kPrimary = Color::Hex(0x3D7BFF);
  static constexpr Color kText = Color::Hex(0xFFFFFF);
  static constexpr Color kTextSecondary = Color::Hex(0xAEB6D9);
  static constexpr Color kGold = Color::Hex(0xF5C542);
  static constexpr Color kMoney = Color::Hex(0x2ECC71);
  static constexpr Color kHeart = Color::Hex(0xE74C3C);
  static constexpr Color kHeartLost = Color::Hex(0x6B7280);
  static constexpr Color kField = Color::Hex(0x1B2246);

  // Also the upper limit of a button's corner radius in UIFactory.
  static constexpr float kPanelRadius = 24;
  static constexpr float kButtonHeight = 120;
  // CreateToggle takes three quarters of this as the least size of its box, 72 units.
  static constexpr float kMinTouchTarget = 96;
  // Font sizes in canvas units.
  static constexpr int kTitleLarge = 64;
  static constexpr int kTitle = 48;
  static constexpr int kTitleSmall = 36;
  static constexpr int kBody = 32;
};

}  // namespace bd::engine
