#pragma once
#include <cstdint>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "matches/MatchState.h"

namespace bd::server {

// Brings one match up to date with the clock: draws the house rival once the room's wait is
// over, forfeits a side that never sent a score in time, and settles the match when both sides
// have a result. Idempotent; caller holds the lock inside a transaction.
//
// Who wins: a forfeit always loses; otherwise the higher score. Equal scores between two players
// go to the one whose score reached the server first; an equal score against the house goes to
// the player. `win` is 1 for the winner, -1 for a player beaten by another player (who is paid),
// and 0 for a loss where nobody is paid (the house won, or both sides forfeited).
class Settlement {
 public:
  // Returns the match as it stands afterwards.
  static MatchState Refresh(Database& db, const ServerConfig& config, int64_t matchId, int64_t now);
  // The same for a match already read, whose game `heldGameId` carries changes not yet stored:
  // it is judged as it is in `state`, and what is decided for it is left in `state` for the
  // caller to write, so that the row is written once (every other row is written here; 0: none).
  static void Settle(Database& db, const ServerConfig& config, MatchState& state, int64_t now, int64_t heldGameId);
};

}  // namespace bd::server
