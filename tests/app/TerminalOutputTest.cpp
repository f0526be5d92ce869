// What a run prints: short progress lines by default, JSON lines with --json, the log only in
// log.txt unless --verbose echoes it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ProgressLines.h"
#include "support/ClientRun.h"
#include "support/FreshDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Each event goes straight into ProgressLines::For as parsed JSON, with no client run, so a
// failing case points at the wording or the choice of line alone.
TEST(ProgressLinesTest, OneReadableLinePerMilestoneAndNoneForTheRest) {
  struct Case {
    const char* event;
    const char* line;  // "" for no line
  };
  // Some rows are near-twins that differ in one field and must get different lines: a new_best
  // flag picks between two wordings, and a bot_done with practice_games counts those in place of
  // matches. Money of 1.5 must come out with two decimals, as $1.50. The last two rows hold an
  // object without an event and an array, which must give no line.
  const Case cases[] = {
      {R"({"event":"scene","name":"LoadingScene"})", "Starting: version check, log-in, configuration"},
      {R"({"event":"scene","name":"HomeScene"})", "Home screen"},
      {R"({"event":"startup_failed","code":1002})", "The server refused the start-up (code 1002)"},
      {R"({"event":"guide","step":"welcome"})", "New player: the guide starts"},
      {R"({"event":"matched","game_id":1,"seed":77,"room":1})", "Matched: game 1 in room 1"},
      {R"({"event":"game_end","reason":"time","score":412})", "Game over (time): score 412"},
      {R"({"event":"settlement","type":"vectory","game_id":2})", "Settlement: you won"},
      {R"({"event":"settlement","type":"waiting","game_id":2})", "Settlement: waiting for the rival's score"},
      {R"({"event":"balance","gold":1080,"money":1.5,"game_id":2})", "Balance: 1080 gold, $1.50"},
      {R"({"event":"bot_done","reason":"matches played","matches":2})", "Bot done: 2 matches (matches played)"},
      {R"({"event":"practice","step":"start","seed":-5})", "Practice game: no fee, no rating"},
      {R"({"event":"practice","step":"home","best":900})", ""},
      {R"({"event":"practice_end","score":900,"best":900,"new_best":true})", "Practice score 900, a new best"},
      {R"({"event":"practice_end","score":700,"best":900,"new_best":false})", "Practice score 700, best 900"},
      {R"({"event":"bot_done","reason":"practice played","matches":0,"practice_games":3})", "Bot done: 3 practice games"},
      {R"({"event":"first_frame","frame":1})", ""},
      {R"({"event":"open_url","url":"http://x"})", ""},
      {R"({"name":"no event"})", ""},
      {R"([1,2])", ""},
  };
  for (const Case& c : cases) {
    auto line = bd::ProgressLines::For(Json::parse(c.event));
    // An empty expected text means that For must return no value. The other branch asserts that
    // there is one before it is dereferenced, and the assert ends the test at that row.
    if (*c.line) {
      ASSERT_TRUE(line) << c.event;
      EXPECT_EQ(*line, c.line) << c.event;
    } else {
      EXPECT_FALSE(line) << c.event << " -> " << line.value_or("");
    }
  }
}

using Output = bd::test::ClientOutput;

// Runs the client to the home scene and a little beyond (a fixed number of frames).
Output RunClient(const fs::path& dataDir, std::vector<std::string> extra) {
  // The frame count makes the run end by itself. The extra options go after these, so each test
  // states just what it changes.
  std::vector<std::string> args = {"--headless", "--frames", "480", "--data-dir", dataDir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return bd::test::RunClientToEnd(args);
}

// Splits text at newlines and drops the blank ones. Callers rely on that: they call front() on
// each line, which needs at least one character, and their line counts take in only lines with
// text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// Each test gets a data folder of its own, removed afterwards, so the log.txt it reads comes from
// its own run.
class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = bd::test::FreshDir("bd_terminal_");
  }
  void TearDown() override { fs::remove_all(dir); }
  // A log that cannot be opened reads as an empty string, so a run that wrote none fails in the
  // searches of the test.
  std::string Log() const {
    std::ifstream in(dir / "log.txt");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
};

TEST_F(TerminalOutputTest, DefaultRunPrintsShortProgressLinesAndKeepsTheLogInItsFile) {
  Output o = RunClient(dir, {});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = Lines(o.out);
  EXPECT_LE(lines.size(), 10u) << o.out;
  bool home = false;
  for (const std::string& l : lines) {
    EXPECT_NE(l.front(), '{') << l;
    EXPECT_EQ(l.find(">>>>>"), std::string::npos) << l;
    // The unsigned type matters: where char is signed, a byte of 0x80 or more would be negative
    // and would pass this check.
    for (unsigned char c : l) EXPECT_LT(c, 0x80) << "plain English lines only: " << l;
    if (l == "Home screen") home = true;
  }
  EXPECT_TRUE(home) << o.out;
  EXPECT_EQ(o.err, "") << "the log is not echoed";
  const std::string log = Log();
  EXPECT_NE(log.find(">>>>> embedded server at"), std::string::npos);
  EXPECT_GT(Lines(log).size(), 10u) << "the full log is in log.txt";
}

// Both options are given in one run to show that the streams stay apart: the echoed log goes to
// standard error while standard output still parses line by line.
TEST_F(TerminalOutputTest, JsonPrintsOnlyJsonLinesAndVerboseEchoesTheLog) {
  Output o = RunClient(dir, {"--json", "--verbose"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = Lines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(Json::parse(lines.front()), Json::parse(R"({"event":"scene","name":"LoadingScene"})"));
  // With exceptions turned off, text that is not JSON parses to a discarded value, which is no
  // object, so a stray line fails the check and is printed instead of throwing.
  for (const std::string& l : lines) EXPECT_TRUE(Json::parse(l, nullptr, false).is_object()) << l;
  EXPECT_NE(o.err.find(">>>>> embedded server at"), std::string::npos) << "--verbose echoes the log";
  EXPECT_NE(Log().find(">>>>> embedded server at"), std::string::npos);
}

}  // namespace
