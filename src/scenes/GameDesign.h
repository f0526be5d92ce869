#pragma once
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "game/BossLevelConfig.h"
#include "game/HardLevel.h"
#include "game/LevelData.h"
#include "game/LevelVariation.h"

namespace bd {

// The designer data of the game scene (assets/design/*.json): level table, wheel templates with
// their rotation programs and knife layouts, the boss pool and difficulty rows, the knife, and the
// scene's layout and physics settings. Tuning the game means editing these files.
class GameDesign {
 public:
  struct Look {
    engine::Color wood = engine::Color::Hex(0xC48A4E);
    engine::Color woodDark = engine::Color::Hex(0x8E5429);
    engine::Color ring = engine::Color::Hex(0x6E3F1E);
    engine::Color rim = engine::Color::Hex(0x4A2812);
    int rings = 7;
    uint32_t grain = 1;
    bool face = false;
  };
  struct Wheel {
    std::string name;  // the boss name for bosses
    Look look;
    int totalKnife = 5;
    std::vector<HardLevel> levelHardConfig;
    std::vector<LevelVariation> levelKnifeConfig;
  };
  struct Knife {
    float speed = 26;         // upward impulse of a throw (the knife weighs 1 when thrown)
    float worldLength = 2.2f;  // picture length before the knife's scale
    float pivotFromTop = 0.117f;  // pivot (the point that sits on the rim) as a share of the length
    float gravityScale = 1;
    engine::Color blade = engine::Color::Hex(0xD9DEE6);
    engine::Color bladeShade = engine::Color::Hex(0x9AA4B2);
    engine::Color guard = engine::Color::Hex(0x3A3F4B);
    engine::Color handle = engine::Color::Hex(0x5A3720);
    engine::Color handleDark = engine::Color::Hex(0x3B2313);
  };

  std::vector<LevelData> LevelStages;
  std::vector<BossLevelConfig> bossLevelConfig;
  float circleWidthByScreen = 0.5f;
  float cameraOrthographicSize = 5;
  engine::Vec2 circleSpawnPoint{0, 1.45f};
  engine::Vec2 KnifeSpawnPoint{0, -3.05f};
  float gravity = -9.81f;
  float physicsStep = 1.0f / 60.0f;
  std::vector<Wheel> circleTemplates;
  std::vector<Wheel> BossTemplates;
  std::vector<Wheel> BossConfigTemplates;
  Knife knife;

  // Reads "design/GameLevels", "design/Wheels" and "design/Knife". Every problem is described in
  // `errors` (one line each); what could be read is kept, the rest keeps its defaults.
  static GameDesign Load(std::vector<std::string>& errors);
  // The same from already parsed documents (tests).
  static GameDesign FromJson(const nlohmann::json& levels, const nlohmann::json& wheels, const nlohmann::json& knife,
                             std::vector<std::string>& errors);

  // "#RRGGBB" (or "#RRGGBBAA") into a colour; false for anything else.
  static bool ParseColor(const std::string& text, engine::Color& out);
  // A rotation step's curve: an ease name ("InOutSine") or key frames.
  static bool ParseCurve(const nlohmann::json& j, engine::AnimationCurve& out, std::string& error);
};

}  // namespace bd
