#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace bd::report {

// One played practice game, as the game reports it at its end.
struct GameRecord {
  int player = 0;   // index into the report's players
  int seed = 0;
  std::string reason;
  int stage = 0;
  int score = 0, knife = 0, time = 0, lives = 0, combo = 0;
  std::vector<std::pair<int, int>> wheels;  // per stage reached: program and layout index

  // Reads a "game_end" line of `--json`; false for any other line.
  static bool FromJson(const nlohmann::json& line, int player, GameRecord& out);
};

// A bot that stands for one player in the report.
struct Player {
  std::string label;   // e.g. "skill 0.70 #2"
  float skill = 0.9f;
  std::string plan = "honest";  // or a way of gaming the score: "late-quit", "early-quit"
  int group = 0;       // players of one skill and plan share a group

  bool Honest() const { return plan == "honest"; }
};

// Two players' games on one seed compared, the way a match decides them; ratings move with it.
struct Duel {
  int a = 0, b = 0;
  double gap = 0;    // a's rating minus b's, before the duel
  double score = 0;  // a's result: 1, 0.5 or 0
};

struct BalanceStats {
  std::vector<Duel> duels;
  std::vector<double> finalRating;  // per player

  // Pairs the honest players' games seed by seed (a fixed shuffle per seed) and rates every duel
  // with Glicko-2, one duel a rating period, in seed order.
  static BalanceStats Rate(const std::vector<Player>& players, const std::vector<GameRecord>& games);
};

}  // namespace bd::report
