#pragma once
#include <string>

#include "engine/core/Math.h"
#include "game/ObjectTemplate.h"
#include "scenes/GameDesign.h"

namespace bd {

// The templates of the game scene, built from the designer data: wheels, the knife, the bomb
// and the star, the particle effects, and the UI pieces cloned during play.
class GamePrefabs {
 public:
  // Draw orders of the world pass: knives sit behind the wheel, so their tips look driven in.
  static constexpr int kGlowOrder = 0;
  static constexpr int kKnifeOrder = 5;
  static constexpr int kWheelOrder = 10;
  static constexpr int kItemOrder = 12;
  static constexpr int kEffectOrder = 30;

  // Thrown knives are shown at this scale; the knife weighs 1 there, so an impulse is a speed.
  static constexpr float kThrownKnifeScale = 0.55f;

  // `picturePx`: the wheel picture's diameter in pixels (best the size it is drawn at).
  static ObjectTemplate Wheel(const GameDesign::Wheel& wheel, bool boss, int picturePx = kWheelPicturePx);
  static ObjectTemplate Knife(const GameDesign::Knife& knife);
  static ObjectTemplate Bomb();
  static ObjectTemplate Star();

  // Effects (each plays once and removes itself).
  static ObjectTemplate WoodChips(engine::Color wood);
  static ObjectTemplate Splash();
  static ObjectTemplate WoodBurst(engine::Color wood, engine::Color dark);
  static ObjectTemplate Explosion();
  static ObjectTemplate StarBurst();

  // UI pieces.
  static ObjectTemplate KnifeIcon();
  static ObjectTemplate BossBanner(const std::string& title, const std::string& subtitle, engine::Color accent);
  static ObjectTemplate ScorePop(const std::string& text, engine::Vec2 position);

  // World size of a wheel picture at scale 1; the controller sizes wheels from it.
  static constexpr float kWheelPictureDiameter = 3.75f;
  // A wheel's picture size on a full-HD screen, the largest one painted.
  static constexpr int kWheelPicturePx = 640;
};

}  // namespace bd
