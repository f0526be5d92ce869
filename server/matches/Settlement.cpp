#include "matches/Settlement.h"

#include <vector>

#include "matches/FeeRefund.h"
#include "matches/HouseRival.h"
#include "matches/MatchStore.h"
#include "rating/RatingStore.h"

namespace bd::server {
namespace {

// True when `a` beats `b`; both have results.
bool Beats(const GameRow& a, const GameRow& b) {
  if (a.forfeit != b.forfeit) return b.forfeit;
  if (*a.score != *b.score) return *a.score > *b.score;
  const int64_t ta = a.endedAt.value_or(0);
  const int64_t tb = b.endedAt.value_or(0);
  if (ta != tb) return ta < tb;
  return a.id < b.id;
}

void Decide(Database& db, GameRow& g, int win, int64_t heldGameId) {
  g.win = win;
  g.settled = true;
  if (!g.forfeit && g.status == GameRow::kWaitingRival) g.status = GameRow::kSettled;
  if (g.id != heldGameId) MatchStore::SaveGame(db, g);
}

}  // namespace

MatchState Settlement::Refresh(Database& db, const ServerConfig& config, int64_t matchId, int64_t now) {
  MatchState state;
  state.match = MatchStore::LoadMatch(db, matchId, true);
  if (!state.match) return state;
  state.games = MatchStore::GamesOfMatch(db, matchId);
  Settle(db, config, state, now, 0);
  return state;
}

void Settlement::Settle(Database& db, const ServerConfig& config, MatchState& state, int64_t now, int64_t heldGameId) {
  if (!state.match) return;
  std::optional<MatchRow>& match = state.match;
  const int64_t matchId = match->id;
  const RoomConfig* room = config.FindRoom(match->roomId);
  std::vector<GameRow>& games = state.games;
  FeeRefund::Apply(db, config, state, now);

  if (match->open && room != nullptr && match->createdAt + room->houseWaitSeconds <= now) {
    std::optional<int64_t> facing;
    if (!games.empty()) facing = games.front().userId;
    const HouseRival rival = HouseRival::Draw(db, config, *room, facing);
    MatchStore::SetHouseRival(db, matchId, rival.name, rival.headIndex, rival.score, now);
    match = MatchStore::LoadMatch(db, matchId);
  }

  // A side that never sent its score in time has walked away.
  for (GameRow& g : games) {
    // A score whose replay is pending was sent in time: it waits for its verification.
    if (!g.HasResult() && !g.Submitted() && g.createdAt + config.scoreDeadlineSeconds <= now) {
      g.forfeit = true;
      g.status = GameRow::kClaimed;
      g.endedAt = now;
      if (g.id != heldGameId) MatchStore::SaveGame(db, g);
    }
  }

  if (match->open) return;
  // Only verified results get here (a score is stored once its replay ran); the tutorial is
  // practice for the rating as for the purse.
  const bool rated = match->roomId != config.tutorialRoomId;
  if (match->HasHouseRival()) {
    for (GameRow& g : games) {
      if (!g.HasResult() || g.settled) continue;
      // Ties against the house go to the player.
      const int win = !g.forfeit && *g.score >= match->houseScore ? 1 : 0;
      Decide(db, g, win, heldGameId);
      if (rated) RatingStore::RecordDuel(db, g.userId, std::nullopt, win == 1 ? 1.0 : 0.0, now);
    }
    return;
  }
  if (games.size() != 2) return;
  GameRow& a = games[0];
  GameRow& b = games[1];
  if (!a.HasResult() || !b.HasResult() || (a.settled && b.settled)) return;
  if (a.forfeit && b.forfeit) {
    // Nobody played: nothing to rate.
    Decide(db, a, 0, heldGameId);
    Decide(db, b, 0, heldGameId);
  } else {
    const bool aWins = Beats(a, b);
    Decide(db, a, aWins ? 1 : -1, heldGameId);
    Decide(db, b, aWins ? -1 : 1, heldGameId);
    if (rated) RatingStore::RecordDuel(db, a.userId, b.userId, aWins ? 1.0 : 0.0, now);
  }
}

}  // namespace bd::server
