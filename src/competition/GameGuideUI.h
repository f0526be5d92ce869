#pragma once
#include "ui/LayerBase.h"

namespace bd {

// The new-player guide shown when a new player enters a game; it only opens and closes.
class GameGuideUI : public LayerBase {};

}  // namespace bd
