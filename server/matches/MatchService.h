#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "config/ServerConfig.h"
#include "http/ApiRouter.h"
#include "matches/GameRow.h"
#include "matches/MatchState.h"
#include "matches/MatchStore.h"
#include "matches/RecentScoreSample.h"
#include "replay/ReplayOnce.h"
#include "replay/ReplayPool.h"
#include "replay/ReplayVerifier.h"

namespace bd::server {

// Match begin, the match result, game begin and end, claim, give-up, game info and history.
class MatchService {
 public:
  using Json = nlohmann::ordered_json;
  MatchService(const ServerConfig& config, std::function<int64_t()> clock, ReplayPool& replays,
               ReplayVerifier& verifier);

  void Register(ApiRouter& router);
  // Wakes every request waiting for a rival; used on shutdown.
  void Stop();

 private:
  // The room named by the request's "room_params"; refuses an unknown one.
  const RoomConfig& RoomOf(RequestContext& ctx) const;
  // In a room that gives the house rival at once, draws it on a reading connection before the
  // operation, so the database thread does not read the sample of recent scores; the sample is
  // shared by the begins of a moment (recentScores_).
  void PrepareMatchBegin(RequestContext& ctx);
  // The token's user for a match begin; in such a room with the player's rating, in the same
  // read, for PrepareMatchBegin (Carried).
  std::optional<int64_t> ReadUserAndRating(Database& reader, RequestContext& ctx);
  Json MatchBegin(RequestContext& ctx);
  // Joins the first waiting match of the room the player may join (its opener's wait not over,
  // rating within the band of `rating`, in thousandths): the match as closed now, none when
  // there is none.
  std::optional<MatchRow> JoinWaiting(RequestContext& ctx, const RoomConfig& room, int64_t rating,
                                      MatchStore::Held held);
  // Searches of one match begin: each failed one has seen a match taken that the next skips.
  static constexpr int kJoinAttempts = 4;
  // The reading connection's check of the login token for game/match/end and game/end, in one
  // statement with the game the request names and its match (their prepare steps' first read).
  std::optional<int64_t> ReadUserAndGame(Database& reader, RequestContext& ctx);
  // The caller's game `gameNo` and its match for a prepare step: as ReadUserAndGame read them
  // the first time, else read on a reading connection.
  std::pair<std::optional<GameRow>, std::optional<MatchRow>> GameAndMatch(RequestContext& ctx, int64_t gameNo);
  void WaitForRival(RequestContext& ctx);
  Json MatchResult(RequestContext& ctx);
  Json GameBegin(RequestContext& ctx);
  // Runs the game's replay on the pool before the database thread stores the end.
  void PrepareGameEnd(RequestContext& ctx);
  Json GameEnd(RequestContext& ctx);
  Json GameInfo(RequestContext& ctx);
  Json Claim(RequestContext& ctx);
  Json GiveUp(RequestContext& ctx);
  Json History(RequestContext& ctx);

  // The caller's game named by "game_id", brought up to date with the clock.
  GameRow CurrentGame(RequestContext& ctx, MatchState* state = nullptr);
  // `MatchInfo` of the game as stored now (the match is brought up to date first).
  Json View(RequestContext& ctx, const GameRow& game);
  Json View(RequestContext& ctx, const MatchState& state, const GameRow& game);
  void NotifyPairing();

  const ServerConfig& config_;
  std::function<int64_t()> clock_;
  ReplayPool& replays_;
  ReplayOnce replayOnce_;
  ReplayVerifier& verifier_;
  RecentScoreSample recentScores_;
  std::mutex waitMutex_;
  std::condition_variable pairingChanged_;
  uint64_t pairingGeneration_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace bd::server
