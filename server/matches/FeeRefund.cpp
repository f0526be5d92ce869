#include "matches/FeeRefund.h"

#include <string>

#include "accounts/Wallet.h"
#include "matches/HouseRival.h"
#include "matches/MatchStore.h"
#include "matches/Settlement.h"

namespace bd::server {
namespace {
// Matches brought up to date per sweep; the next sweep takes the rest.
constexpr int kSweepBatch = 500;
}  // namespace

bool FeeRefund::Apply(Database& db, const ServerConfig& config, MatchState& state, int64_t now) {
  bool refunded = false;
  for (GameRow& g : state.games) {
    if (g.status != GameRow::kBegun || g.HasResult() || g.createdAt + config.beginDeadlineSeconds > now) continue;
    // Closed first: the status change is what makes this happen once.
    g.forfeit = true;
    g.status = GameRow::kClaimed;
    g.endedAt = now;
    g.win = 0;
    g.settled = true;
    MatchStore::SaveGame(db, g);
    // Exactly what was taken, in the currency it was taken in.
    const std::string ref = "game:" + std::to_string(g.id);
    const Balance paid = Wallet::Debited(db, g.userId, "match_fee", ref);
    Wallet::Credit(db, g.userId, paid.chips, paid.cents, "match_refund", ref, now);
    refunded = true;
  }
  if (refunded && state.match && !state.match->HasHouseRival()) {
    if (const RoomConfig* room = config.FindRoom(state.match->roomId)) {
      const HouseRival rival = HouseRival::Draw(db, config, *room);
      MatchStore::SetHouseRival(db, state.match->id, rival.name, rival.headIndex, rival.score, now);
      state.match = MatchStore::LoadMatch(db, state.match->id);
    }
  }
  return refunded;
}

int FeeRefund::Sweep(Database& db, const ServerConfig& config, int64_t now) {
  const std::vector<int64_t> matches =
      MatchStore::MatchesWithUnstartedGames(db, now - config.beginDeadlineSeconds, kSweepBatch);
  for (const int64_t matchId : matches) Settlement::Refresh(db, config, matchId, now);
  return static_cast<int>(matches.size());
}

}  // namespace bd::server
