#pragma once

namespace bd {

// Progress of the start-up chain as the game-server client saw it (written only).
enum class APIState { Init = 0, upgrade_check = 1, login = 2, config = 3 };

}  // namespace bd
