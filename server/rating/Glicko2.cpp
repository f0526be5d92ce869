/*
 * Rates a player from one period's results. Update moves ratings to the internal scale, sums what
 * the results say, solves for a new volatility, and from it derives the new deviation and rating.
 * Two starting players, for example, leave the winner near 1662 with deviation 290.
 */
#include "rating/Glicko2.h"

#include <algorithm>
#include <cmath>

namespace bd::server {
namespace {

constexpr double kScale = 173.7178;  // Glicko-2's conversion between its scale and the shown one
constexpr double kBase = 1500.0;
constexpr double kMaxDeviation = 350.0;
constexpr double kEpsilon = 1e-6;
constexpr double kPi = 3.14159265358979323846;

// Weight of a rival's result by how sure that rival's rating is: 1 at deviation 0, about 0.67 at
// 350.
double G(double phi) { return 1.0 / std::sqrt(1.0 + 3.0 * phi * phi / (kPi * kPi)); }
double E(double mu, double muJ, double phiJ) { return 1.0 / (1.0 + std::exp(-G(phiJ) * (mu - muJ))); }

}  // namespace

// Only the deviation of `b` counts, so swapping the players need not give exactly one minus the
// result.
double Glicko2::Expected(const Rating& a, const Rating& b) {
  return E((a.rating - kBase) / kScale, (b.rating - kBase) / kScale, b.deviation / kScale);
}

Rating Glicko2::Update(const Rating& player, const std::vector<RatedResult>& results) const {
  const double mu = (player.rating - kBase) / kScale;
  const double phi = player.deviation / kScale;
  const double sigma = player.volatility;
  // Returning here also keeps the division by vInverse below from meeting an empty sum. Deviation
  // 50 with volatility 0.06 grows to about 51.1.
  if (results.empty()) {
    Rating r = player;
    r.deviation = std::min(kMaxDeviation, std::sqrt(phi * phi + sigma * sigma) * kScale);
    return r;
  }

  double vInverse = 0.0, deltaSum = 0.0;
  for (const RatedResult& result : results) {
    const double muJ = (result.rival.rating - kBase) / kScale;
    const double phiJ = result.rival.deviation / kScale;
    const double g = G(phiJ);
    const double e = E(mu, muJ, phiJ);
    vInverse += g * g * e * (1.0 - e);
    deltaSum += g * (std::clamp(result.score, 0.0, 1.0) - e);
  }
  const double v = 1.0 / vInverse;
  const double delta = v * deltaSum;

  // The new volatility: the root of f by the Illinois variant of regula falsi.
  const double a = std::log(sigma * sigma);
  // x is the logarithm of the squared volatility; the last term pulls it back towards the old
  // value, harder for a small tau_.
  const auto f = [&](double x) {
    const double ex = std::exp(x);
    const double d = phi * phi + v + ex;
    return ex * (delta * delta - phi * phi - v - ex) / (2.0 * d * d) - (x - a) / (tau_ * tau_);
  };
  double lo = a, hi;
  if (delta * delta > phi * phi + v) {
    hi = std::log(delta * delta - phi * phi - v);
  } else {
    // No logarithm can be taken here, so the other end steps down by tau_ until f is no longer
    // negative.
    int k = 1;
    while (f(a - k * tau_) < 0.0 && k < 1000) ++k;
    hi = a - k * tau_;
  }
  double fLo = f(lo), fHi = f(hi);
  for (int i = 0; i < 200 && std::fabs(hi - lo) > kEpsilon; ++i) {
    const double c = lo + (lo - hi) * fLo / (fHi - fLo);
    const double fC = f(c);
    // A sign change between c and hi makes them the new bracket; otherwise lo stays and its value
    // is halved, so that one end does not get stuck.
    if (fC * fHi <= 0.0) {
      lo = hi;
      fLo = fHi;
    } else {
      fLo /= 2.0;
    }
    hi = c;
    fHi = fC;
  }
  const double newSigma = std::exp(lo / 2.0);

  const double phiStar = std::sqrt(phi * phi + newSigma * newSigma);
  // Precisions add up: the more the results tell, the smaller the deviation.
  const double newPhi = 1.0 / std::sqrt(1.0 / (phiStar * phiStar) + 1.0 / v);
  const double newMu = mu + newPhi * newPhi * deltaSum;
  return Rating{newMu * kScale + kBase, std::min(kMaxDeviation, newPhi * kScale), newSigma};
}

}  // namespace bd::server
