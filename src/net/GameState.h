#pragma once

namespace bd {

// Match state of the game-server client, read by the matching panel.
enum class GameState { Init = 0, MatchBegin = 1, MatchEnd = 2 };

}  // namespace bd
