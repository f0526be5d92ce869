// The designer data of the game scene: what ships, and how bad data is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "scenes/GameDesign.h"

using namespace bd;
using nlohmann::json;

namespace {

// Tests the designer data as it ships, through GameDesign::Load, and as deliberately broken JSON
// handed to FromJson. Loading does not stop at the first problem: it adds a text to the error list
// and keeps what is usable, so the tests look at both the list and the returned design. Mentions
// searches by substring, which leaves the rest of a message free to change. The curve and colour
// tests call the parsers directly.
bool Mentions(const std::vector<std::string>& errors, const std::string& text) {
  for (const auto& e : errors)
    if (e.find(text) != std::string::npos) return true;
  return false;
}

TEST(GameDesignTest, ShippedDataIsCompleteAndClean) {
  std::vector<std::string> errors;
  GameDesign d = GameDesign::Load(errors);
  // Each problem becomes a failure of its own, so one run shows all the messages instead of just a
  // count.
  for (const auto& e : errors) ADD_FAILURE() << e;
  ASSERT_GE(d.LevelStages.size(), 15u);
  // Index 14 is level 15, the level the in-game tests play. They rely on its five stages and three
  // lives.
  EXPECT_EQ(d.LevelStages[14].totalStage, 5);
  EXPECT_EQ(d.LevelStages[14].totalLife, 3);
  ASSERT_GE(d.circleTemplates.size(), 4u);
  ASSERT_GE(d.BossTemplates.size(), 3u);
  ASSERT_GE(d.BossConfigTemplates.size(), 1u);
  for (const auto& b : d.BossTemplates) {
    EXPECT_FALSE(b.name.empty());
    EXPECT_TRUE(b.look.face);
  }
  // The lambda returns nothing because ASSERT_FALSE needs a void function. A failed assertion
  // leaves only this wheel's check, and the next wheel is still examined.
  auto check = [](const GameDesign::Wheel& w) {
    EXPECT_GE(w.levelKnifeConfig.size(), 3u) << w.name << ": several layouts, so the seed matters";
    EXPECT_GE(w.levelHardConfig.size(), 3u) << w.name;
    for (const HardLevel& p : w.levelHardConfig) {
      ASSERT_FALSE(p.rotationConfig.empty());
      // Played for a while, the program brings every degree of the wheel past the throw: one
      // that swings back and forth over the same arc would leave part of the wheel out of reach.
      std::vector<bool> seen(360, false);
      float angle = 0;
      // The angle is carried on through 40 rounds of the program, so a small net turn per round
      // still adds up to full coverage, while a net turn of zero would show the same arc each
      // time.
      for (int loop = 0; loop < 40; ++loop)
        for (const RotationVariation& s : p.rotationConfig) {
          EXPECT_GT(s.time, 0);
          EXPECT_FALSE(s.curve.empty());
          // Samples are dense so that a fast segment skips no degree: a linear turn of 360 degrees
          // moves 0.09 degrees per sample. The cast drops the fraction, and the final % 360 keeps
          // a wrapped angle of exactly 360 inside the vector.
          for (int i = 0; i <= 4000; ++i) seen[static_cast<int>(engine::WrapDegrees(angle + s.z * s.Progress(i / 4000.0f))) % 360] = true;
          // The next segment starts where this one ends.
          angle += s.z * s.Progress(1);
        }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 360) << w.name;
    }
  };
  for (const auto& w : d.circleTemplates) check(w);
  for (const auto& w : d.BossConfigTemplates) check(w);
  EXPECT_GT(d.knife.speed, 0);
}

TEST(GameDesignTest, CurvesFromEaseNamesAndKeyFrames) {
  engine::AnimationCurve c;
  std::string err;
  ASSERT_TRUE(GameDesign::ParseCurve(json("InOutSine"), c, err));
  EXPECT_NEAR(c.Evaluate(0), 0, 1e-6f);
  EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-3f);
  // The exact value is (1 - cos(45°)) / 2 = 0.14645. The tolerance is wider between the ends than
  // at 0 and 1, where the curve has to be exact.
  EXPECT_NEAR(c.Evaluate(0.25f), 0.14645f, 2e-3f);
  EXPECT_NEAR(c.Evaluate(1), 1, 1e-6f);
  ASSERT_TRUE(GameDesign::ParseCurve(json::parse(R"([{"time":0,"value":0},{"time":1,"value":1}])"), c, err));
  EXPECT_FALSE(GameDesign::ParseCurve(json("Wobbly"), c, err));
  EXPECT_NE(err.find("Wobbly"), std::string::npos);
  // One key frame is too few for a curve, and a number is neither an ease name nor a list of keys.
  EXPECT_FALSE(GameDesign::ParseCurve(json::parse(R"([{"time":0,"value":0}])"), c, err));
  EXPECT_FALSE(GameDesign::ParseCurve(json(3), c, err));
}

TEST(GameDesignTest, Colours) {
  engine::Color c;
  EXPECT_TRUE(GameDesign::ParseColor("#A0683A", c));
  EXPECT_EQ(c, engine::Color::Hex(0xA0683A));
  EXPECT_TRUE(GameDesign::ParseColor("#ffffff80", c));
  // The optional fourth pair is the alpha: 0x80 is 128 of 255, about 0.5.
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6f);
  // In turn: no hash sign, five digits, letters that are not hexadecimal, an empty text and seven
  // digits. Only six or eight digits pass.
  for (const char* bad : {"A0683A", "#A0683", "#GG0000", "", "#A0683A0"}) EXPECT_FALSE(GameDesign::ParseColor(bad, c)) << bad;
}

TEST(GameDesignTest, BadDataIsReportedAndTheRestKept) {
  // Row 1 is valid, row 2 has no stages and row 3 is not an object, so the messages must count
  // levels from 1.
  json levels = json::parse(R"({"LevelStages": [{"totalStage": 5, "totalLife": 3}, {"totalStage": 0, "totalLife": 3}, "x"],
                                "physicsStep": 1,
                                "circleSpawnPoint": [1]})");
  json wheels = json::parse(R"({
    "rotationPrograms": {"spin": [{"time": 1, "z": 90, "curve": "Linear"}], "broken": [{"time": 0, "z": 10}]},
    "circleTemplates": [{"name": "A", "totalKnife": 4, "look": {"wood": "brown"},
                         "levelHardConfig": ["spin", "nope"], "levelKnifeConfig": [[10, 400], "x"]}],
    "BossTemplates": [],
    "BossConfigTemplates": [{"Bossname": "row", "totalKnife": 0}]})");
  json knife = json::parse(R"({"speed": -2, "worldLength": "long"})");
  std::vector<std::string> errors;
  GameDesign d = GameDesign::FromJson(levels, wheels, knife, errors);
  for (const char* expected :
       {"level 2: stages and lives", "level 3: not an object", "physicsStep", "circleSpawnPoint", "\"time\" must be above 0",
        "\"wood\" is not a colour", "no rotation program \"nope\"", "knife angle 400", "a knife layout is a list",
        "\"totalKnife\" must be at least 1", "the boss pool is empty", "normal wheels for levels of",
        "Knife: \"speed\" must be above 0", "\"worldLength\" is not a number"})
    EXPECT_TRUE(Mentions(errors, expected)) << "missing: " << expected;
  ASSERT_EQ(d.circleTemplates.size(), 1u);
  EXPECT_EQ(d.circleTemplates[0].totalKnife, 4);
  // Only "spin" is left, since "nope" names no program. Likewise the layout [10, 400] stays with
  // its valid angle 10, and the text "x" is dropped as a layout.
  EXPECT_EQ(d.circleTemplates[0].levelHardConfig.size(), 1u);
  ASSERT_EQ(d.circleTemplates[0].levelKnifeConfig.size(), 1u);
  EXPECT_EQ(d.circleTemplates[0].levelKnifeConfig[0].KnifeAngles, std::vector<int>{10});
  // The step of 1 was rejected, so the default of 1/60 s stands.
  EXPECT_FLOAT_EQ(d.physicsStep, 1 / 60.0f);
}

TEST(GameDesignTest, MissingDocumentsGiveDefaultsAndErrors) {
  std::vector<std::string> errors;
  GameDesign d = GameDesign::FromJson(json::object(), json::object(), json::object(), errors);
  EXPECT_EQ(d.LevelStages.size(), 1u) << "one default row";
  EXPECT_TRUE(Mentions(errors, "LevelStages"));
  EXPECT_TRUE(Mentions(errors, "circleTemplates"));
}

}  // namespace
