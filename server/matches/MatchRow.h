#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace bd::server {

// One match: the seed both rivals play, and the house rival once one was drawn.
struct MatchRow {
  int64_t id = 0;
  int roomId = 0;
  int32_t seed = 0;
  int64_t createdAt = 0;
  bool open = false;  // still waiting for another player
  std::optional<std::string> houseName;
  int houseHead = 0;
  int houseScore = 0;
  std::optional<int64_t> pairedAt;

  bool HasHouseRival() const { return houseName.has_value(); }
};

}  // namespace bd::server
