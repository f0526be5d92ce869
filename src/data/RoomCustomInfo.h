#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// Options of an arena room.
struct RoomCustomInfo {
  int cannotExit = 0;   // 1: an unfinished match of this room is given up, not resumed
  int waitingTime = 0;  // matching countdown, seconds

  static RoomCustomInfo FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
