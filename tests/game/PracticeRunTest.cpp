// The headless app playing practice games with the bot: one JSON line per game, a summary, a
// clean exit, and the same wheels for the same seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/SeededRandom.h"

namespace {

// Runs the built bladeduel binary as a child process and checks what it prints. Practice gives
// each run its own data directory, reads standard output line by line and sorts the JSON events
// into an AppRun: game_end objects in printed order, the summary, and the exit status, which stays
// -1 if the command could not be started. The tests compare fields within a run or between runs,
// and one hands a finished game back to the binary through --replay.
struct AppRun {
  std::vector<nlohmann::json> ends;
  nlohmann::json summary;
  int status = -1;
};

AppRun Practice(const std::string& extra) {
  // The process id and this counter make the directory name unique, so no run starts from data
  // another one saved, even with test processes side by side.
  static int n = 0;
  std::string dir = (std::filesystem::temp_directory_path() / ("bd_practice_" + std::to_string(::getpid()) + "_" +
                                                                std::to_string(++n)))
                        .string();
  std::string cmd = std::string(BD_BIN_DIR) + "/bladeduel --headless --bot --scene GameScene --json --data-dir " + dir +
                    " " + extra + " 2>/dev/null";
  AppRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  // A game_end line carries the whole input log and must fit in one read: a longer line would
  // arrive in pieces that do not parse and be skipped.
  std::array<char, 65536> buf;
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) {
    // Parsing without exceptions lets other output pass as discarded values. The object check must
    // come before value(), which throws on other JSON types.
    auto j = nlohmann::json::parse(buf.data(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) continue;
    if (j.value("event", "") == "game_end") r.ends.push_back(j);
    if (j.value("event", "") == "summary") r.summary = j;
  }
  // pclose waits for the app to exit, so the directory is removed only once the app is done with
  // it.
  r.status = ::pclose(p);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

TEST(PracticeRunTest, GamesBackToBackWithASummary) {
  AppRun r = Practice("--seed 31 --games 3");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.ends.size(), 3u);
  for (size_t i = 0; i < r.ends.size(); ++i) {
    const auto& e = r.ends[i];
    // The seed goes up by one per game: 31, 32, 33.
    EXPECT_EQ(e["seed"], 31 + static_cast<int>(i));
    for (const char* k : {"reason", "stage", "score", "knife_score", "time_score", "lives_score", "combo_score",
                          "knives_thrown", "wheels"})
      EXPECT_TRUE(e.contains(k)) << k;
    EXPECT_TRUE(e["reason"] == "time" || e["reason"] == "lives" || e["reason"] == "boss");
    // One wheel is listed for each stage reached.
    EXPECT_EQ(e["wheels"].size(), e["stage"].get<size_t>());
  }
  EXPECT_EQ(r.summary["games"], 3);
  EXPECT_GT(r.summary["game_seconds"].get<double>(), 3 * 10.0);
  EXPECT_GT(r.summary["wall_seconds"].get<double>(), 0);
}

TEST(PracticeRunTest, SameSeedSameWheelsOtherSeedOtherWheels) {
  AppRun a = Practice("--seed 9001 --games 1 --bot-skill 1");
  AppRun b = Practice("--seed 9001 --games 1 --bot-skill 1");
  // A seed whose first wheel draws another of its three programs.
  int other = 9002;
  while (bd::SeededDraw(0, 3, other) == bd::SeededDraw(0, 3, 9001)) ++other;
  AppRun c = Practice("--seed " + std::to_string(other) + " --games 1 --bot-skill 1");
  ASSERT_EQ(a.ends.size(), 1u);
  ASSERT_EQ(b.ends.size(), 1u);
  ASSERT_EQ(c.ends.size(), 1u);
  EXPECT_EQ(a.ends[0]["wheels"], b.ends[0]["wheels"]);
  EXPECT_NE(a.ends[0]["wheels"], c.ends[0]["wheels"]);
}

TEST(PracticeRunTest, ARecordedPracticeGameReplaysToTheSameResult) {
  AppRun r = Practice("--seed 77 --games 1");
  ASSERT_EQ(r.ends.size(), 1u);
  const nlohmann::json& end = r.ends[0];
  ASSERT_TRUE(end.contains("input_log"));
  std::string file = (std::filesystem::temp_directory_path() / ("bd_replay_" + std::to_string(::getpid()) + ".json")).string();
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::string text = end.dump();
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the text, which must be on disk before the child process opens the file.
    std::fclose(f);
  }
  std::string cmd = std::string(BD_BIN_DIR) + "/bladeduel --replay " + file + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 4096> buf{};
  std::string out;
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
  EXPECT_EQ(::pclose(p), 0);
  std::remove(file.c_str());
  // The output is joined first and parsed as one document, so it may span several lines.
  nlohmann::json replayed = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(replayed.is_object()) << out;
  EXPECT_EQ(replayed["ok"], true);
  for (const char* k : {"score", "knife_score", "time_score", "lives_score", "combo_score", "reason", "end_step"})
    EXPECT_EQ(replayed[k], end[k]) << k;
}

}  // namespace
