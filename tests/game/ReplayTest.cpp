// Fixed steps, the seeded bomb stream, the input log and its replay: a game is its seed and the
// steps of its throws, whatever the frame lengths, the time scale or the process history.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/StepClock.h"
#include "engine/core/Time.h"
#include "game/Boom.h"
#include "game/GameReplay.h"
#include "game/InputLog.h"
#include "support/PlayedGame.h"

namespace bd::test {
namespace {

using engine::Input;
using engine::InputEvent;

// --- the text form ---------------------------------------------------------------------------

TEST(InputLogText, RoundTripsWhatAGameRecords) {
  InputLog log;
  log.endStep = 5400;
  log.throws = {42, 77, 138, 139};
  log.holds = {{0, 3}, {200, 17}};
  const std::string text = EncodeInputLog(log);
  EXPECT_EQ(text, "v1;e=5400;t=42,35,61,1;h=0+3,200+17");
  InputLogDecoding back = DecodeInputLog(text);
  ASSERT_TRUE(back.log) << back.error;
  EXPECT_EQ(*back.log, log);

  InputLog empty;
  empty.endStep = 5460;
  EXPECT_EQ(EncodeInputLog(empty), "v1;e=5460;t=");
  ASSERT_TRUE(DecodeInputLog("v1;e=5460;t=").log);
}

TEST(InputLogText, RefusesWhatNoGameRecords) {
  const char* bad[] = {
      "",                           // nothing
      "v2;e=10;t=1",                // unknown version
      "v1;e=10",                    // no throws field
      "v1;t=1;e=10",                // fields out of order
      "v1;e=10;t=0",                // a throw at the starting step (no knife yet)
      "v1;e=10;t=3,0",              // two throws at one step
      "v1;e=10;t=5,6",              // past the end step
      "v1;e=10;t=05",               // leading zero
      "v1;e=10;t=3,",               // trailing comma
      "v1;e=10;t=-3",               // sign
      "v1;e=99999;t=",              // longer than any game
      "v1;e=10;t=1234567890",       // ten digits
      "v1;e=10;t=3;x=1",            // unknown field
      "v1;e=10;t=3;h=",             // empty holds
      "v1;e=10;t=3;h=2+0",          // empty hold
      "v1;e=10;t=3;h=2+3,5+1",      // holds touching
      "v1;e=10;t=3;h=8+5",          // hold past the end
      "v1;e=10;t=3\n",              // line break
      "v1;e=10;t=3 ",               // trailing space
  };
  for (const char* text : bad) {
    InputLogDecoding d = DecodeInputLog(text);
    EXPECT_FALSE(d.log) << '"' << text << '"';
    EXPECT_FALSE(d.error.empty()) << '"' << text << '"';
  }
  EXPECT_FALSE(DecodeInputLog(std::string(5000, '1')).log);
}

// Mutated and random texts: the decoder never fails in another way than refusing, and whatever it
// takes is a log a game could record (its text form reads back as the same log).
TEST(InputLogText, AnyBytesAreALogOrARefusal) {
  std::mt19937 rng(11);
  const std::string seeds[] = {"v1;e=5400;t=42,35,61,1;h=0+3,200+17", "v1;e=2177;t=40,63,29", "v1;e=0;t="};
  const std::string alphabet = "v1;e=t,h+0123456789\n -x";
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = seeds[rng() % 3];
    for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
      size_t at = text.empty() ? 0 : rng() % text.size();
      switch (rng() % 3) {
        case 0: if (!text.empty()) text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        default: if (!text.empty()) text[at] = static_cast<char>(rng() % 256); break;
      }
    }
    InputLogDecoding d = DecodeInputLog(text);
    if (!d.log) {
      EXPECT_FALSE(d.error.empty()) << text;
      continue;
    }
    ++taken;
    const InputLog& log = *d.log;
    for (size_t t = 0; t < log.throws.size(); ++t) {
      EXPECT_GE(log.throws[t], t == 0 ? 1 : log.throws[t - 1] + 1) << text;
      EXPECT_LE(log.throws[t], log.endStep) << text;
    }
    InputLogDecoding again = DecodeInputLog(EncodeInputLog(log));
    ASSERT_TRUE(again.log) << text;
    EXPECT_EQ(*again.log, log) << text;
  }
  EXPECT_GT(taken, 100) << "some mutations are still logs";
}

// --- playing the same game twice ----------------------------------------------------------------

// Where every bomb of a game stood, by stage.
std::map<int, int> BombsOf(GameWorld& w, std::map<int, int>& seen) {
  for (auto& obj : w.scene().Objects())
    if (obj->IsAlive())
      if (auto* b = obj->GetComponent<Boom>()) seen.emplace(GameData::Stage(), b->spAngle);
  return seen;
}

struct PlayedRun {
  std::map<int, int> bombs;
  InputLog log;
  std::string reason;
  int parts[4] = {0, 0, 0, 0};
};

// Plays `seed` with throws at exactly the given steps, the engine driven by the step clock from
// real frame lengths drawn by `frames` (nothing: one step a frame).
PlayedRun PlayAtSteps(int seed, const std::vector<int>& steps, float scale = 1, std::mt19937* frames = nullptr) {
  PlayedRun r;
  GameWorld w(seed);
  engine::StepClock clock(scale);
  std::uniform_real_distribution<double> length(0.002, 0.05);
  size_t next = 0;
  for (int guard = 0; guard < 200000; ++guard) {
    GamePlayManager* m = w.manager();
    if (m && m->gameEnded()) break;
    int due = frames ? clock.Advance(length(*frames)) : 1;
    for (int i = 0; i < due; ++i) {
      m = w.manager();
      if (m->gameEnded()) break;
      // The tap is seen by the step that makes the next game step.
      bool tap = next < steps.size() && m->gameRunning() && m->gameStep() + 1 == steps[next];
      if (tap) Input::Feed(InputEvent(InputEvent::Type::PointerDown, {270, 800}));
      w.engine().StepFixed(engine::Time::kGameStep, clock.realPerStep());
      if (tap) {
        Input::Feed(InputEvent(InputEvent::Type::PointerUp, {270, 800}));
        ++next;
      }
      BombsOf(w, r.bombs);
    }
  }
  GamePlayManager* m = w.manager();
  r.log = m->inputLog();
  r.reason = m->endReason();
  ReadScoreParts(*m, r.parts);
  return r;
}

void ExpectSameGame(const PlayedRun& a, const PlayedRun& b) {
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(a.bombs, b.bombs);
  EXPECT_EQ(a.reason, b.reason);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.parts[i], b.parts[i]) << "part " << i;
}

class SameGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    played_ = new PlayedGame(PlayGame(kSeed, 23));
  }
  static void TearDownTestSuite() {
    delete played_;
    played_ = nullptr;
  }
  static constexpr int kSeed = 20261229;
  static inline PlayedGame* played_ = nullptr;
};

TEST_F(SameGame, TheGameUsedHereReachesTheBombs) {
  // Bombs come from stage 3 on; a test of their places needs a game that gets there.
  PlayedRun r = PlayAtSteps(kSeed, played_->log.throws);
  EXPECT_GE(r.bombs.size(), 1u) << "reason " << r.reason;
  EXPECT_GE(played_->log.throws.size(), 20u);
}

TEST_F(SameGame, SameSeedAndStepsPlaceTheSameBombsAndEndTheSame) {
  PlayedRun a = PlayAtSteps(kSeed, played_->log.throws);
  PlayedRun b = PlayAtSteps(kSeed, played_->log.throws);
  ExpectSameGame(a, b);
  EXPECT_EQ(a.log.throws, played_->log.throws) << "every throw was taken at its step";
}

TEST_F(SameGame, OtherSeedOtherBombs) {
  PlayedRun a = PlayAtSteps(kSeed, played_->log.throws);
  PlayedRun b = PlayAtSteps(kSeed + 1, played_->log.throws);
  EXPECT_NE(a.bombs, b.bombs);
}

TEST_F(SameGame, TimeScaleAndUnevenFramesChangeNothing) {
  PlayedRun base = PlayAtSteps(kSeed, played_->log.throws);
  for (float scale : {1.0f, 4.0f, 100.0f}) {
    std::mt19937 frames(static_cast<unsigned>(scale * 7));
    PlayedRun r = PlayAtSteps(kSeed, played_->log.throws, scale, &frames);
    SCOPED_TRACE("time scale " + std::to_string(scale));
    ExpectSameGame(base, r);
  }
}

TEST_F(SameGame, TheHeadlessReplayAgreesWithThePlayedGame) {
  const GameReplayResult& r = played_->replay;
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.score(), played_->score);
  EXPECT_EQ(r.reason, played_->reason);
  EXPECT_EQ(r.endStep, played_->log.endStep);
  // A windowed-style run (uneven frames at real speed) and the replay agree too.
  std::mt19937 frames(99);
  PlayedRun paced = PlayAtSteps(kSeed, played_->log.throws, 1, &frames);
  EXPECT_EQ(paced.parts[0], r.knife_score);
  EXPECT_EQ(paced.parts[1], r.time_score);
  EXPECT_EQ(paced.parts[2], r.lives_score);
  EXPECT_EQ(paced.parts[3], r.combo_score);
  EXPECT_EQ(paced.reason, r.reason);
  // And a second replay in the same process, after other engines came and went.
  GameReplayResult again = ReplayGame(kSeed, played_->log);
  EXPECT_EQ(again.ToJson(), r.ToJson());
}

TEST_F(SameGame, AGameStartedLaterInTheProcessPlaysTheSame) {
  // The same scene plays a first game for a while, then a new one: the engine's clock and
  // the physics world have a history, and the game must not notice.
  PlayedRun fresh = PlayAtSteps(kSeed, played_->log.throws);
  GameWorld w(kSeed);
  w.Step(1237);
  w.manager()->StartGame();
  size_t next = 0;
  const auto& steps = played_->log.throws;
  for (int i = 0; i < InputLog::kMaxSteps && !w.manager()->gameEnded(); ++i) {
    bool tap = next < steps.size() && w.manager()->gameRunning() && w.manager()->gameStep() + 1 == steps[next];
    if (tap) Input::Feed(InputEvent(InputEvent::Type::PointerDown, {270, 800}));
    w.Step();
    if (tap) {
      Input::Feed(InputEvent(InputEvent::Type::PointerUp, {270, 800}));
      ++next;
    }
  }
  GamePlayManager* m = w.manager();
  EXPECT_EQ(m->inputLog(), fresh.log);
  EXPECT_EQ(m->knife_score, fresh.parts[0]);
  EXPECT_EQ(m->time_score, fresh.parts[1]);
  EXPECT_EQ(m->lives_score, fresh.parts[2]);
  EXPECT_EQ(m->combo_score, fresh.parts[3]);
}

// --- logs no game can produce ------------------------------------------------------------------

TEST_F(SameGame, ImpossibleLogsAreCaughtByTheReplay) {
  struct Case {
    const char* name;
    std::function<void(InputLog&)> edit;
    const char* says;
  };
  const Case cases[] = {
      {"two throws one step apart", [](InputLog& l) { l.throws.insert(l.throws.begin() + 1, l.throws[0] + 1); },
       "before a knife is ready"},
      {"throws after the end", [](InputLog& l) {
         l.endStep += 600;
         l.throws.push_back(l.endStep - 1);
       }, "more throws than knives"},
  };
  for (const Case& c : cases) {
    InputLog log = played_->log;
    c.edit(log);
    ASSERT_TRUE(DecodeInputLog(EncodeInputLog(log)).log) << c.name << ": the text itself is well formed";
    GameReplayResult r = ReplayGame(kSeed, log);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
  }
}

// Logs recorded by the release build, with what its replay made of them: every build (the ASan
// one included) and every machine running this code must come to the same.
TEST(GameReplay, RecordedLogsReplayToTheirRecordedResults) {
  std::ifstream in(std::string(BD_TEST_FIXTURES) + "/replays.json");
  nlohmann::json doc = nlohmann::json::parse(in);
  ASSERT_GE(doc["games"].size(), 3u);
  for (const auto& g : doc["games"]) {
    SCOPED_TRACE(g["input_log"].get<std::string>());
    InputLogDecoding d = DecodeInputLog(g["input_log"].get<std::string>());
    ASSERT_TRUE(d.log) << d.error;
    GameReplayResult r = ReplayGame(g["seed"], *d.log);
    EXPECT_EQ(nlohmann::json(r.ToJson()), g["result"]);
  }
}

TEST(GameReplay, NoThrowsIsATimedOutGameWithNoScore) {
  InputLog log;
  log.endStep = 5400;
  GameReplayResult r = ReplayGame(5, log);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.reason, "time");
  EXPECT_EQ(r.score(), 0);
  EXPECT_GE(r.endStep, 90 * 60);
}

TEST(GameReplay, RefusesToRunBesideALiveEngine) {
  GameWorld w(3);
  GameReplayResult r = ReplayGame(3, InputLog{});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("engine"), std::string::npos);
}

// --- the step clock -------------------------------------------------------------------------------

TEST(StepClock, RealTimeBecomesWholeStepsAtAnyScale) {
  engine::StepClock one(1);
  int steps = 0;
  for (int i = 0; i < 600; ++i) steps += one.Advance(1.0 / 60.0);
  EXPECT_EQ(steps, 600);
  engine::StepClock four(4);
  steps = 0;
  for (int i = 0; i < 60; ++i) steps += four.Advance(1.0 / 60.0);
  EXPECT_EQ(steps, 240);
  // Short frames add up; a frame shorter than a step runs none.
  engine::StepClock slow(1);
  EXPECT_EQ(slow.Advance(0.01), 0);
  EXPECT_EQ(slow.Advance(0.01), 1);
  EXPECT_NEAR(slow.realPerStep(), 0.02f, 1e-6);
}

TEST(StepClock, AStallDoesNotSpiral) {
  engine::StepClock c(1);
  EXPECT_EQ(c.Advance(5.0), c.maxStepsPerFrame());
  EXPECT_EQ(c.Advance(1.0 / 60.0), 1) << "the lag beyond the cap is dropped";
}

}  // namespace
}  // namespace bd::test
