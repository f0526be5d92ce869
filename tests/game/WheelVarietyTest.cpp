// How much the match seed varies the wheels of a match over the shipped designer data. Every
// stage draws its rotation program and its knife layout with the first seeded draw over its list,
// so the lists' lengths decide how many different matches there are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/GameDesign.h"
#include "util/SeededRandom.h"

using namespace bd;

namespace {

constexpr int kMatchLevel = 15;  // the level every match game plays

std::string ProgramKey(const HardLevel& program) {
  std::ostringstream out;
  for (const RotationVariation& s : program.rotationConfig)
    out << s.time << '/' << s.z << '/' << s.Progress(0.25f) << '/' << s.Progress(0.5f) << ';';
  return out.str();
}

std::string LayoutKey(const LevelVariation& layout) {
  std::ostringstream out;
  for (int a : layout.KnifeAngles) out << a << ',';
  return out.str();
}

bool PlainSpin(const HardLevel& program) {
  if (program.rotationConfig.size() != 1) return false;
  const RotationVariation& s = program.rotationConfig[0];
  return std::fabs(s.Progress(0.25f) - 0.25f) < 1e-3f && std::fabs(s.Progress(0.5f) - 0.5f) < 1e-3f;
}

// The wheels of the stages of a match game, in play order (the boss last).
std::vector<const GameDesign::Wheel*> MatchStages(const GameDesign& d) {
  std::vector<const GameDesign::Wheel*> stages;
  const int total = d.LevelStages.at(kMatchLevel - 1).totalStage;
  for (int s = 1; s < total; ++s) stages.push_back(&d.circleTemplates.at(static_cast<size_t>(s - 1)));
  int row = 0;
  for (const BossLevelConfig& r : d.bossLevelConfig)
    if (r.miniLevel <= kMatchLevel && kMatchLevel <= r.maxLevel) row = r.bossSelect - 1;
  stages.push_back(&d.BossConfigTemplates.at(static_cast<size_t>(row)));
  return stages;
}

TEST(WheelVarietyTest, ShippedWheelsVaryWithTheSeed) {
  std::vector<std::string> errors;
  const GameDesign design = GameDesign::Load(errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  const std::vector<const GameDesign::Wheel*> stages = MatchStages(design);
  ASSERT_EQ(stages.size(), 5u);

  // Each list entry as the id of its content, so equal entries in a list count as one wheel.
  struct Stage {
    std::vector<uint64_t> program, layout;
      std::vector<bool> plainProgram;
  };
  std::vector<Stage> table;
  for (const GameDesign::Wheel* w : stages) {
    std::map<std::string, uint64_t> ids;
    const auto id = [&ids](const std::string& key) { return ids.emplace(key, ids.size()).first->second; };
    Stage s;
    for (const HardLevel& p : w->levelHardConfig) {
      s.program.push_back(id(ProgramKey(p)));
      s.plainProgram.push_back(PlainSpin(p));
    }
    for (const LevelVariation& l : w->levelKnifeConfig) s.layout.push_back(id(LayoutKey(l)));
    ASSERT_LE(ids.size(), 32u) << "a stage's ids are packed five bits each";
    table.push_back(std::move(s));
  }

  constexpr int kSeeds = 1000000;
  std::unordered_map<uint64_t, int> sets;
  int allPlain = 0;
  for (int i = 0; i < kSeeds; ++i) {
    // Match seeds are random 32-bit values: spread the sample over the whole range.
    const auto seed = static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u);
    uint64_t key = 0;
    bool plainEverywhere = true;
    for (size_t s = 0; s < table.size(); ++s) {
      const Stage& st = table[s];
      const auto p = static_cast<size_t>(SeededDraw(0, static_cast<int32_t>(st.program.size()), seed));
      const auto l = static_cast<size_t>(SeededDraw(0, static_cast<int32_t>(st.layout.size()), seed));
      key = (key << 10) | (st.program[p] << 5) | st.layout[l];
      if (s + 1 < table.size()) plainEverywhere = plainEverywhere && st.plainProgram[p];
    }
    ++sets[key];
    if (plainEverywhere) ++allPlain;
  }
  int largest = 0;
  for (const auto& [key, count] : sets) largest = std::max(largest, count);
  EXPECT_GE(sets.size(), 40u) << "distinct wheel sets";
  EXPECT_LE(largest, kSeeds / 20) << "the most common wheel set: " << largest << " of " << kSeeds;
  EXPECT_EQ(allPlain, 0) << "seeds whose normal stages are all plain spins";
}

}  // namespace
