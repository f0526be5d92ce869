#pragma once
#include <cstdint>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "matches/MatchState.h"

namespace bd::server {

// A side that has not started its game (`game/begin`) by `house_rules.begin_deadline_seconds`
// after its match begin never played: the client gave up on a match it was told had failed, or
// never saw its reply. Its fee is given back once, and the house takes its seat, so a real rival
// is settled against the house: nothing is paid that was not earned and no money is made.
class FeeRefund {
 public:
  // Refunds the games of `state` past the deadline, closing their seats; true when any was.
  // Caller holds the database lock inside a transaction.
  static bool Apply(Database& db, const ServerConfig& config, MatchState& state, int64_t now);
  // Brings every match with such a game up to date (refund and settlement); the number of
  // matches looked at. Caller holds the database lock inside a transaction.
  static int Sweep(Database& db, const ServerConfig& config, int64_t now);
};

}  // namespace bd::server
