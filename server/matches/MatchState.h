#pragma once
#include <optional>
#include <vector>

#include "matches/GameRow.h"
#include "matches/MatchRow.h"

namespace bd::server {

// A match and its games as one request last read them.
struct MatchState {
  std::optional<MatchRow> match;
  std::vector<GameRow> games;

  const GameRow* Game(int64_t gameId) const {
    for (const GameRow& g : games) {
      if (g.id == gameId) return &g;
    }
    return nullptr;
  }
};

}  // namespace bd::server
