/*
 * Reads finished games from JSON lines and rates the players on them. Rate groups the honest games
 * by seed, shuffles each group, pairs neighbours into duels and updates both ratings after each.
 * Ratings carry over from seed to seed, so the map's ascending order is part of the result.
 */
#include "app/report/BalanceStats.h"

#include <algorithm>

#include "rating/Glicko2.h"
#include "util/SeededRandom.h"

namespace bd::report {

bool GameRecord::FromJson(const nlohmann::json& line, int player, GameRecord& out) {
  if (!line.is_object() || line.value("event", "") != "game_end") return false;
  out = GameRecord{};
  out.player = player;
  out.seed = line.value("seed", 0);
  out.reason = line.value("reason", "");
  out.stage = line.value("stage", 0);
  out.score = line.value("score", 0);
  out.knife = line.value("knife_score", 0);
  out.time = line.value("time_score", 0);
  out.lives = line.value("lives_score", 0);
  out.combo = line.value("combo_score", 0);
  if (line.contains("wheels") && line["wheels"].is_array())
    for (const auto& w : line["wheels"])
      if (w.is_object()) out.wheels.emplace_back(w.value("levelHardConfig", -1), w.value("levelKnifeConfig", -1));
  return true;
}

BalanceStats BalanceStats::Rate(const std::vector<Player>& players, const std::vector<GameRecord>& games) {
  // Holds pointers into the caller's games, which stay valid because the vector is not changed
  // here.
  std::map<int, std::vector<const GameRecord*>> bySeed;
  for (const GameRecord& g : games)
    if (players.at(static_cast<size_t>(g.player)).Honest()) bySeed[g.seed].push_back(&g);

  BalanceStats stats;
  std::vector<server::Rating> ratings(players.size());
  const server::Glicko2 system;
  for (auto& [seed, played] : bySeed) {
    // Starting from player order makes the shuffle independent of the order in which the games
    // were passed in.
    std::sort(played.begin(), played.end(), [](const GameRecord* x, const GameRecord* y) { return x->player < y->player; });
    // A shuffle fixed by the seed, so every run of the report pairs the same players.
    SeededRandom rng(seed);
    for (size_t i = played.size(); i > 1; --i)
      std::swap(played[i - 1], played[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(i)))]);
    // With an odd number of games the last one after the shuffle has no duel: 13 games make 6.
    for (size_t i = 0; i + 1 < played.size(); i += 2) {
      const GameRecord& x = *played[i];
      const GameRecord& y = *played[i + 1];
      Duel d;
      d.a = x.player;
      d.b = y.player;
      server::Rating& ra = ratings[static_cast<size_t>(d.a)];
      server::Rating& rb = ratings[static_cast<size_t>(d.b)];
      d.gap = ra.rating - rb.rating;
      d.score = x.score > y.score ? 1.0 : x.score < y.score ? 0.0 : 0.5;
      // The next line overwrites ra, yet b must be rated against a's rating from before the duel.
      const server::Rating before = ra;
      ra = system.Update(ra, {{rb, d.score}});
      rb = system.Update(rb, {{before, 1.0 - d.score}});
      stats.duels.push_back(d);
    }
  }
  // Players without a duel keep their starting rating, so the index still matches the player.
  for (const server::Rating& r : ratings) stats.finalRating.push_back(r.rating);
  return stats;
}

}  // namespace bd::report
