#pragma once
// A fingerprint of bot games step by step, printed so that two builds can be compared: for each
// game, the hash over every step of the game's own numbers (clocks, lives, stage, scores, the
// wheel's turn, every arc taken and the pose of everything stuck in the wheel) in the live game
// and in its replay, and the hash over every step of every object the live game shows (world
// pose, scale, activity and texts). A change that only speeds the replay up must leave every
// figure as it was, and the live and replayed game numbers must agree.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/Boom.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/GameReplay.h"
#include "game/HeadlessGame.h"
#include "game/InputLog.h"
#include "game/Knife.h"
#include "game/KnifeBot.h"

namespace bd::bench {

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  void Add(float f) { Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
  void Add(engine::Vec2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(const std::string& s) {
    Add(static_cast<uint64_t>(s.size()));
    for (unsigned char c : s) Add(static_cast<uint64_t>(c));
  }
};

// The numbers the verdict and the game's rules read, after one step.
inline void AddGameNumbers(Fnv& t, const GamePlayManager& m) {
  t.Add(static_cast<uint64_t>(m.gameStep()));
  t.Add(static_cast<uint64_t>(GameData::CurrentLife()));
  t.Add(static_cast<uint64_t>(GameData::Stage()));
  t.Add(static_cast<uint64_t>(m.knife_score) << 32 | static_cast<uint32_t>(m.combo_score));
  t.Add(static_cast<uint64_t>(m.time_score) << 32 | static_cast<uint32_t>(m.lives_score));
  t.Add(m.current_time);
  t.Add(m.total_combo_score);
  t.Add(static_cast<uint64_t>(m.tem_combo_count));
  t.Add(m.combo_timer);
  t.Add(static_cast<uint64_t>(m.gameEnded()));
  if (const Circle* c = m.currentCircle.get()) {
    t.Add(c->transform()->localRotation());
    t.Add(c->transform()->localScale());
    for (const RegionItem& r : c->regionList) {
      const engine::GameObject* o = r.itemObj.get();
      t.Add(static_cast<uint64_t>(r.ag) << 8 | static_cast<uint64_t>(r.type) << 1 | (o != nullptr));
      if (o && !c->IsReleasing()) {
        t.Add(o->transform()->localPosition());
        t.Add(o->transform()->localRotation());
      }
    }
  }
  if (const Knife* k = m.currentKnife.get()) t.Add(static_cast<uint64_t>(k->isFire) << 1 | static_cast<uint64_t>(k->isHitted));
}

// Where the physics put the knives, after one step: the waiting or flying knife, and the wheel's
// knives as it lets go (a live game and its replay differ here in the last bits: the live game
// moves falling knives for the eye).
inline void AddKnifePoses(Fnv& t, const GamePlayManager& m) {
  if (const Knife* k = m.currentKnife.get()) {
    t.Add(k->transform()->position());
    t.Add(k->transform()->rotation());
  }
  if (const Circle* c = m.currentCircle.get())
    for (const RegionItem& r : c->regionList)
      if (const engine::GameObject* o = r.itemObj.get()) {
        t.Add(o->transform()->position());
        t.Add(o->transform()->rotation());
      }
}

// Everything the live game shows after one step. The boss's look (its wheel's name and the
// stage label) is drawn from the clock, so the boss's name stands in for neither.
inline void AddWorld(Fnv& t, engine::Engine& e, const std::string& bossName) {
  const auto named = [&](const std::string& s) -> const std::string& {
    static const std::string boss = "<boss>";
    return !bossName.empty() && s == bossName ? boss : s;
  };
  for (engine::Scene* s : e.Scenes().Scenes()) {
    if (!s) continue;
    for (const auto& o : s->Objects()) {
      if (!o || !o->IsAlive()) continue;
      t.Add(named(o->name()));
      t.Add(static_cast<uint64_t>(o->activeInHierarchy()));
      t.Add(o->transform()->position());
      t.Add(o->transform()->rotation());
      t.Add(o->transform()->lossyScale());
      if (const auto* text = o->GetComponent<engine::Text>()) t.Add(named(text->text()));
    }
  }
}

// Folds a step's game numbers into the game's hash and keeps the step's own hash, so that a
// disagreement can name its first step.
struct StepHashes {
  Fnv whole, poses;
  std::vector<uint64_t> steps;
  void Add(const GamePlayManager& m) {
    Fnv one;
    AddGameNumbers(one, m);
    steps.push_back(one.h);
    whole.Add(one.h);
    AddKnifePoses(poses, m);
  }
};

struct HashedGame {
  uint64_t liveGame = 0, liveWorld = 0, replayGame = 0, replayPoses = 0;
  int firstDifferentStep = 0;  // 1-based; 0 when every step agrees
  std::string reason, replayError;
  int stage = 0, throws = 0, steps = 0, score = 0, replayScore = 0, livesLost = 0, bombsHit = 0;
};

inline HashedGame HashBotGame(GameReplayer& replayer, int seed, KnifeBot::Settings bot) {
  HashedGame g;
  InputLog log;
  std::vector<uint64_t> liveSteps;
  {
    // The engine's own stream scatters falling pictures: the same start in every build.
    engine::Random::InitState(99);
    HeadlessGame::Settings settings;
    settings.addSystems = [&](engine::Engine& e) { KnifeBot::Install(e, bot); };
    HeadlessGame game(seed, settings);
    StepHashes numbers;
    Fnv world;
    std::set<const Boom*> hit;
    for (int i = 0; i <= InputLog::kMaxSteps + 60; ++i) {
      GamePlayManager* m = game.manager();
      if (!m || m->gameEnded()) break;
      const int lives = GameData::CurrentLife();
      game.Step();
      if (!(m = game.manager())) break;
      numbers.Add(*m);
      AddWorld(world, game.engine(), m->currentBossName);
      if (m->gameRunning() && GameData::CurrentLife() < lives) g.livesLost += lives - GameData::CurrentLife();
      if (engine::Scene* s = game.engine().Scenes().ActiveScene())
        for (const auto& o : s->Objects())
          if (const Boom* b = o ? o->GetComponent<Boom>() : nullptr; b && b->IsHited()) hit.insert(b);
    }
    if (GamePlayManager* m = game.manager()) {
      log = m->inputLog();
      g.reason = m->endReason();
      g.score = m->knife_score + m->time_score + m->lives_score + m->combo_score;
      g.stage = GameData::Stage();
      g.steps = m->gameStep();
    }
    g.liveGame = numbers.whole.h;
    liveSteps = std::move(numbers.steps);
    g.liveWorld = world.h;
    g.bombsHit = static_cast<int>(hit.size());
    g.throws = static_cast<int>(log.throws.size());
  }
  StepHashes replayed;
  GameReplayResult r = replayer.Replay(seed, log, [&](const GamePlayManager& m) { replayed.Add(m); });
  g.replayGame = replayed.whole.h;
  g.replayPoses = replayed.poses.h;
  for (size_t i = 0; i < std::max(liveSteps.size(), replayed.steps.size()) && !g.firstDifferentStep; ++i)
    if (i >= liveSteps.size() || i >= replayed.steps.size() || liveSteps[i] != replayed.steps[i])
      g.firstDifferentStep = static_cast<int>(i) + 1;
  g.replayScore = r.score();
  if (!r.ok) g.replayError = r.error;
  return g;
}

// Prints one line per game and a summary; returns 0 when every replay agreed with its game.
inline int PrintStateHashes() {
  GameReplayer replayer;
  int games = 0, disagree = 0, bombs = 0, bossCleared = 0, lost = 0, timeUp = 0;
  struct Player {
    float skill;
    float hold;
  };
  const Player players[] = {{1.0f, 0}, {0.9f, 0}, {0.6f, 0}, {0.2f, 0}, {0.95f, 40}};
  for (const Player& p : players) {
    for (int seed = 1; seed <= 8; ++seed) {
      KnifeBot::Settings bot{p.skill, static_cast<uint64_t>(seed) * 13 + 5};
      bot.holdSeconds = p.hold;
      HashedGame g = HashBotGame(replayer, seed, bot);
      const bool same = g.liveGame == g.replayGame && g.score == g.replayScore && g.replayError.empty();
      std::printf("skill %.2f hold %2.0f seed %d: %-5s stage %d steps %4d throws %2d lives lost %d bombs %d score %5d | "
                  "game %016llx world %016llx replay %016llx poses %016llx %s\n",
                  p.skill, p.hold, seed, g.reason.c_str(), g.stage, g.steps, g.throws, g.livesLost, g.bombsHit, g.score,
                  static_cast<unsigned long long>(g.liveGame), static_cast<unsigned long long>(g.liveWorld),
                  static_cast<unsigned long long>(g.replayGame), static_cast<unsigned long long>(g.replayPoses), same ? "same"
                       : ("DIFFERENT from step " + std::to_string(g.firstDifferentStep) + " " + g.replayError).c_str());
      ++games;
      if (!same) ++disagree;
      if (g.bombsHit > 0) ++bombs;
      if (g.reason == "boss") ++bossCleared;
      else if (g.reason == "lives") ++lost;
      else if (g.reason == "time") ++timeUp;
    }
  }
  std::printf("%d games (boss %d, lives %d, time %d; bombs hit in %d): %d replays disagree with their games\n", games,
              bossCleared, lost, timeUp, bombs, disagree);
  return disagree == 0 ? 0 : 1;
}

}  // namespace bd::bench
