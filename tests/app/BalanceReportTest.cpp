// The balancing report: games read from the game's own end-of-game lines, duels rated so that the
// better bot ends higher, and a whole small report written by the real game binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "app/report/BalanceReport.h"
#include "app/report/BalanceStats.h"

using namespace bd::report;

namespace {

TEST(BalanceReportTest, ReadsOnlyGameEndLines) {
  GameRecord r;
  EXPECT_FALSE(GameRecord::FromJson(nlohmann::json::parse(R"({"event":"scene","name":"GameScene"})"), 0, r));
  EXPECT_FALSE(GameRecord::FromJson(nlohmann::json::parse("[1,2]"), 0, r));
  ASSERT_TRUE(GameRecord::FromJson(
      nlohmann::json::parse(R"({"event":"game_end","seed":7,"reason":"lives","stage":3,"score":550,"knife_score":190,
        "time_score":216,"lives_score":50,"combo_score":94,"wheels":[{"stage":1,"levelHardConfig":4,"levelKnifeConfig":2}]})"),
      3, r));
  EXPECT_EQ(r.player, 3);
  EXPECT_EQ(r.seed, 7);
  EXPECT_EQ(r.reason, "lives");
  EXPECT_EQ(r.knife + r.time + r.lives + r.combo, r.score);
  ASSERT_EQ(r.wheels.size(), 1u);
  EXPECT_EQ(r.wheels[0], std::make_pair(4, 2));
}

TEST(BalanceReportTest, DuelsOnSharedSeedsRankTheStrongerBotHigher) {
  const std::vector<Player> players{{"weak", 0.5f, "honest", 0}, {"strong", 1.0f, "honest", 1}, {"cheat", 1.0f, "late-quit", 2}};
  std::vector<GameRecord> games;
  for (int seed = 0; seed < 60; ++seed) {
    GameRecord weak, strong, cheat;
    weak.player = 0, strong.player = 1, cheat.player = 2;
    weak.seed = strong.seed = cheat.seed = seed;
    weak.score = 500 + seed % 7 * 30;     // beats the strong one now and then
    strong.score = 600 + seed % 5 * 40;
    cheat.score = 5000;                   // never paired: it plays no duels
    games.insert(games.end(), {weak, strong, cheat});
  }
  const BalanceStats stats = BalanceStats::Rate(players, games);
  EXPECT_EQ(stats.duels.size(), 60u) << "one duel per seed between the two honest bots";
  for (const Duel& d : stats.duels) EXPECT_NE(d.a, 2);
  ASSERT_EQ(stats.finalRating.size(), 3u);
  EXPECT_GT(stats.finalRating[1], stats.finalRating[0]);
  EXPECT_DOUBLE_EQ(stats.finalRating[2], 1500) << "the late quitter is never rated";
  // The same games in another order pair and rate the same way.
  std::vector<GameRecord> reversed(games.rbegin(), games.rend());
  std::sort(reversed.begin(), reversed.end(),
            [](const GameRecord& a, const GameRecord& b) { return std::tie(a.seed, a.player) < std::tie(b.seed, b.player); });
  EXPECT_DOUBLE_EQ(BalanceStats::Rate(players, reversed).finalRating[1], stats.finalRating[1]);
}

TEST(BalanceReportTest, TheGameWritesAWholeReport) {
  const auto dir = std::filesystem::temp_directory_path() / ("bd-report-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ReportSettings settings;
  settings.dir = dir.string();
  settings.seedsPerPlayer = 3;
  settings.playersPerSkill = 1;
  settings.workers = 2;
  settings.program = std::string(BD_BIN_DIR) + "/bladeduel";
  ASSERT_EQ(RunBalanceReport(settings), 0);
  for (const char* file : {"scores.svg", "parts.svg", "reasons.svg", "stages.svg", "winrate.svg", "wheels.svg"})
    EXPECT_GT(std::filesystem::file_size(dir / file), 1000u) << file;
  std::ifstream in(dir / "index.html");
  std::stringstream page;
  page << in.rdbuf();
  // Six skills and the two quitters, three seeds each.
  EXPECT_NE(page.str().find("24 headless practice games by 8 bots"), std::string::npos) << page.str().substr(0, 800);
  EXPECT_NE(page.str().find("<th>early quit ("), std::string::npos);
  EXPECT_NE(page.str().find("<th>late quit ("), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
