// Games the built-in player plays come out the same however the physics spends its idle steps,
// and replay to the same score and parts in another process (the server's replay workers);
// logs no game can make are refused there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/GameReplay.h"
#include "game/HeadlessGame.h"
#include "game/InputLog.h"
#include "game/Knife.h"
#include "game/KnifeBot.h"
#include "replay/ReplayPool.h"
#include "support/PlayedGame.h"

namespace bd::test {
namespace {

using engine::Vec2;

// Folds what a step left behind into one number: the clocks, lives and scores, the wheel's turn
// and, for everything stuck in or placed on it, its arc and its exact pose (a knife's pose after
// landing is what the physics made of the throw), and the waiting knife.
struct Trace {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  void Add(float f) { Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
  void Add(Vec2 v) {
    Add(v.x);
    Add(v.y);
  }
};

// What one step left behind: the game's own numbers exactly (clocks, lives, scores, every arc
// taken on the wheel and by what, the waiting knife), and the poses the physics gave what is
// stuck in the wheel.
struct StepState {
  uint64_t numbers = 0;
  std::vector<float> poses;
};

StepState StepTrace(const GamePlayManager& m) {
  StepState s;
  Trace t;
  t.Add(static_cast<uint64_t>(m.gameStep()));
  t.Add(static_cast<uint64_t>(GameData::CurrentLife()));
  t.Add(static_cast<uint64_t>(GameData::Stage()));
  t.Add(static_cast<uint64_t>(m.knife_score) << 32 | static_cast<uint32_t>(m.combo_score));
  t.Add(m.current_time);
  if (const Circle* c = m.currentCircle.get()) {
    t.Add(c->transform()->localRotation());
    t.Add(c->transform()->localScale());
    for (const RegionItem& r : c->regionList) {
      const engine::GameObject* o = r.itemObj.get();
      t.Add(static_cast<uint64_t>(r.ag) << 8 | static_cast<uint64_t>(r.type) << 1 | (o != nullptr));
      // Once the wheel lets go, its knives fall for the eye only.
      if (o && !c->IsReleasing()) {
        Vec2 p = o->transform()->localPosition();
        s.poses.insert(s.poses.end(), {p.x, p.y, o->transform()->localRotation()});
      }
    }
  }
  if (const Knife* k = m.currentKnife.get()) t.Add(static_cast<uint64_t>(k->isFire) << 1 | static_cast<uint64_t>(k->isHitted));
  s.numbers = t.h;
  return s;
}

struct BotRun {
  std::vector<StepState> steps;
  InputLog log;
  std::string reason;
  int parts[4] = {0, 0, 0, 0};
  int64_t physicsSteps = 0;
  int64_t shapeSteps = 0;
  int livesLost = 0;
};

BotRun PlayBot(int seed, float skill, bool skipIdleShapes) {
  BotRun r;
  // The engine's own stream only scatters falling pictures; it starts the same in both runs so
  // that they too can be compared.
  engine::Random::InitState(99);
  HeadlessGame::Settings settings;
  settings.addSystems = [&](engine::Engine& e) { KnifeBot::Install(e, {skill, static_cast<uint64_t>(seed) * 13 + 5}); };
  HeadlessGame game(seed, settings);
  engine::PhysicsWorld& world = engine::PhysicsWorld::Of(*game.engine().Scenes().ActiveScene());
  world.SetSkipIdleShapes(skipIdleShapes);
  for (int i = 0; i <= InputLog::kMaxSteps + 60; ++i) {
    GamePlayManager* m = game.manager();
    if (!m || m->gameEnded()) break;
    const int lives = GameData::CurrentLife();
    game.Step();
    if ((m = game.manager())) r.steps.push_back(StepTrace(*m));
    if (m && m->gameRunning() && GameData::CurrentLife() < lives) r.livesLost += lives - GameData::CurrentLife();
  }
  if (GamePlayManager* m = game.manager()) {
    r.log = m->inputLog();
    r.reason = m->endReason();
    ReadScoreParts(*m, r.parts);
  }
  r.physicsSteps = world.stepCount();
  r.shapeSteps = world.shapeStepCount();
  return r;
}

// Careful and careless players: landings, bounces off stuck knives (a life each), bombs, bosses
// and games lost on lives or on time.
struct Player {
  float skill;
  int seeds;
};
constexpr Player kPlayers[] = {{1.0f, 12}, {0.6f, 12}, {0.2f, 12}};

// Without idle steps the broad phase of the simulation sees the wheel's shapes move in every step;
// with them, in one move before a throw, so it holds them in another order and can pair a
// knife's contacts in another order: a knife lands in the same place to within a few
// hundred-thousandths of a unit (both the client and the server skip, so they agree exactly).
// Every landing, bounce, arc, life and score is the same.
TEST(IdleShapeSteps, GamesComeOutTheSameStepForStep) {
  int bounced = 0, idle = 0, games = 0;
  float widest = 0;
  for (const Player& p : kPlayers) {
    for (int seed = 1; seed <= p.seeds; ++seed) {
      SCOPED_TRACE("skill " + std::to_string(p.skill) + ", seed " + std::to_string(seed));
      BotRun every = PlayBot(seed, p.skill, false);
      BotRun skipping = PlayBot(seed, p.skill, true);
      ASSERT_EQ(every.steps.size(), skipping.steps.size());
      for (size_t i = 0; i < every.steps.size(); ++i) {
        const StepState& a = every.steps[i];
        const StepState& b = skipping.steps[i];
        ASSERT_EQ(a.numbers, b.numbers) << "the games part at step " << i + 1;
        ASSERT_EQ(a.poses.size(), b.poses.size()) << "step " << i + 1;
        for (size_t k = 0; k < a.poses.size(); ++k) {
          widest = std::max(widest, std::abs(a.poses[k] - b.poses[k]));
          ASSERT_NEAR(a.poses[k], b.poses[k], 1e-3f) << "step " << i + 1;
        }
      }
      EXPECT_EQ(every.log, skipping.log);
      EXPECT_EQ(every.reason, skipping.reason);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(every.parts[k], skipping.parts[k]) << "part " << k;
      // Without the skip every step moves the shapes; with it, most do not.
      EXPECT_EQ(every.shapeSteps, every.physicsSteps);
      idle += static_cast<int>(skipping.physicsSteps - skipping.shapeSteps);
      if (every.livesLost > 0) ++bounced;
      ++games;
    }
  }
  EXPECT_GT(bounced, 3) << "some games lose lives to bounces";
  EXPECT_GT(idle, games * 500) << "the skip did skip";
  RecordProperty("widest_pose_difference", std::to_string(widest));
}

// Games the built-in player played here, replayed by the server's worker processes (headless,
// without the game's pictures): the same score, parts, reason and end step.
TEST(ReplayInWorkers, BotGamesReplayToTheirScoresInAnotherProcess) {
  server::ReplayPool pool({"", 2, 10000, 10000});
  int checked = 0;
  for (const Player& p : kPlayers) {
    for (int seed = 100; seed < 100 + p.seeds; ++seed) {
      SCOPED_TRACE("skill " + std::to_string(p.skill) + ", seed " + std::to_string(seed));
      BotRun live = PlayBot(seed, p.skill, true);
      ASSERT_FALSE(live.reason.empty());
      server::ReplayPool::Outcome out = pool.Replay(seed, EncodeInputLog(live.log));
      ASSERT_TRUE(out.done) << out.failure;
      const GameReplayResult& r = out.result;
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.knife_score, live.parts[0]);
      EXPECT_EQ(r.time_score, live.parts[1]);
      EXPECT_EQ(r.lives_score, live.parts[2]);
      EXPECT_EQ(r.combo_score, live.parts[3]);
      EXPECT_EQ(r.reason, live.reason);
      EXPECT_EQ(r.endStep, live.log.endStep);
      // And a second time, by whichever worker is free: the same answer.
      server::ReplayPool::Outcome again = pool.Replay(seed, EncodeInputLog(live.log));
      ASSERT_TRUE(again.done) << again.failure;
      EXPECT_EQ(again.result.ToJson(), r.ToJson());
      ++checked;
    }
  }
  EXPECT_EQ(checked, 36);
}

// Logs a real game's log turns into by a forger: each is well formed as text, and the replay in
// a worker refuses it.
TEST(ReplayInWorkers, ForgedLogsAreRefused) {
  const int seed = 7;
  BotRun live = PlayBot(seed, 1.0f, true);
  ASSERT_EQ(live.reason, "boss");
  ASSERT_GE(live.log.throws.size(), 10u);
  struct Case {
    const char* name;
    std::function<void(InputLog&)> edit;
  };
  const Case cases[] = {
      {"a throw one step after another", [](InputLog& l) { l.throws.insert(l.throws.begin() + 3, l.throws[2] + 1); }},
      {"a throw while the cleared wheel falls apart",
       [](InputLog& l) {
         // The longest pause between throws is a change of wheel: no knife waits in it.
         size_t at = 1;
         for (size_t i = 1; i < l.throws.size(); ++i)
           if (l.throws[i] - l.throws[i - 1] > l.throws[at] - l.throws[at - 1]) at = i;
         l.throws.insert(l.throws.begin() + static_cast<long>(at), l.throws[at - 1] + 20);
       }},
      {"throws after the boss fell", [](InputLog& l) {
         l.endStep += 300;
         l.throws.push_back(l.endStep - 10);
       }},
  };
  server::ReplayPool pool({"", 1, 10000, 10000});
  for (const Case& c : cases) {
    InputLog forged = live.log;
    c.edit(forged);
    const std::string text = EncodeInputLog(forged);
    ASSERT_TRUE(DecodeInputLog(text).log) << c.name;
    server::ReplayPool::Outcome out = pool.Replay(seed, text);
    ASSERT_TRUE(out.done) << c.name << ": " << out.failure;
    EXPECT_FALSE(out.result.ok) << c.name << " replayed to " << out.result.ToJson().dump();
    EXPECT_FALSE(out.result.error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace bd::test

namespace bd::test {
namespace {

// One replayer for many games (as a worker keeps it): what a game wrote to its preferences (its
// boss bag, its record) is gone before the next, so each replays as it does alone.
TEST(GameReplayer, GamesOneAfterAnotherReplayAsEachDoesAlone) {
  std::vector<std::pair<int, InputLog>> games;
  for (int seed : {3, 4, 5}) games.emplace_back(seed, PlayBot(seed, 0.9f, true).log);
  GameReplayer replayer;
  for (int round = 0; round < 2; ++round)
    for (const auto& [seed, log] : games) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
      GameReplayResult reused = replayer.Replay(seed, log);
      ASSERT_TRUE(reused.ok) << reused.error;
      EXPECT_EQ(reused.ToJson(), ReplayGame(seed, log).ToJson());
    }
}

}  // namespace
}  // namespace bd::test

namespace bd::test {
namespace {

// A replay leaves out what only the eye sees (falling knives, effects, the HTTP client); what the
// game reads must not move by a bit: every step's clocks, lives, scores, arcs and the poses of
// what is stuck in the wheel agree with the live game's, for wins, losses and bombs.
TEST(ReplayStepForStep, EveryStepOfAReplayAgreesWithTheLiveGame) {
  GameReplayer replayer;
  int games = 0, steps = 0;
  std::set<std::string> reasons;
  for (const Player& p : kPlayers) {
    for (int seed = 20; seed < 24; ++seed) {
      SCOPED_TRACE("skill " + std::to_string(p.skill) + ", seed " + std::to_string(seed));
      BotRun live = PlayBot(seed, p.skill, true);
      ASSERT_FALSE(live.reason.empty());
      std::vector<StepState> replayed;
      GameReplayResult r = replayer.Replay(seed, live.log, [&](const GamePlayManager& m) { replayed.push_back(StepTrace(m)); });
      ASSERT_TRUE(r.ok) << r.error;
      ASSERT_EQ(replayed.size(), live.steps.size());
      for (size_t i = 0; i < replayed.size(); ++i) {
        ASSERT_EQ(replayed[i].numbers, live.steps[i].numbers) << "step " << i + 1;
        ASSERT_EQ(replayed[i].poses, live.steps[i].poses) << "step " << i + 1;
      }
      reasons.insert(live.reason);
      steps += static_cast<int>(replayed.size());
      ++games;
    }
  }
  EXPECT_EQ(games, 12);
  EXPECT_GT(steps, games * 1000);
  EXPECT_TRUE(reasons.count("boss") && reasons.count("lives")) << "wins and losses both";
}

}  // namespace
}  // namespace bd::test
