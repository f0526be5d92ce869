#pragma once
#include <cstdint>
#include <optional>

namespace bd::server {

// One player's side of a match. Stored statuses: 1 begun, 2 game started, 4 score in and rival
// open, 5 settled, 6 claimed or forfeited; 3 (played, no score yet) is derived when reading.
struct GameRow {
  static constexpr int kBegun = 1;
  static constexpr int kStarted = 2;
  static constexpr int kPlayed = 3;
  static constexpr int kWaitingRival = 4;
  static constexpr int kSettled = 5;
  static constexpr int kClaimed = 6;

  int64_t id = 0;
  int64_t matchId = 0;
  int64_t userId = 0;
  int gameNo = 0;
  int roomId = 0;
  int status = kBegun;
  std::optional<int64_t> score;          // the server's replay of the game: the one that counts
  std::optional<int64_t> reportedScore;  // what the client said (set at "game/end")
  bool verified = false;                 // `score` comes from a replay
  bool scoreMismatch = false;            // reported and replayed results differ
  bool wheelMismatch = false;
  int win = 0;
  bool forfeit = false;
  bool settled = false;  // `win` is final
  int64_t feeUnits = 0;
  int64_t createdAt = 0;
  std::optional<int64_t> begunAt;
  std::optional<int64_t> endedAt;

  // A side has a result once its replayed score is in or it forfeited.
  bool HasResult() const { return forfeit || score.has_value(); }
  // "game/end" arrived (its replay may still be pending).
  bool Submitted() const { return reportedScore.has_value(); }
};

}  // namespace bd::server
