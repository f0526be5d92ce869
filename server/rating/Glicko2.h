#pragma once
#include <vector>

namespace bd::server {

// A player's skill on the Glicko-2 scale (Glickman, "Example of the Glicko-2 system"): shown as a
// rating around 1500 with a deviation that says how sure the estimate is, and a volatility that
// says how erratic the player's results are.
struct Rating {
  double rating = 1500.0;
  double deviation = 350.0;
  double volatility = 0.06;
};

// One result of a rating period, against a rival rated before the period.
struct RatedResult {
  Rating rival;
  double score = 0.0;  // 1 win, 0.5 tie, 0 loss
};

// The update of one rating period. `tau` bounds how fast volatility moves (0.3 to 1.2 are sane).
class Glicko2 {
 public:
  explicit Glicko2(double tau = 0.5) : tau_(tau) {}

  // The player's rating after `results`; with no results only the deviation grows (a player who
  // does not play becomes less certain), capped at the starting deviation.
  Rating Update(const Rating& player, const std::vector<RatedResult>& results) const;

  // The expected score of `a` against `b`, from 0 to 1.
  static double Expected(const Rating& a, const Rating& b);

 private:
  double tau_;
};

}  // namespace bd::server
