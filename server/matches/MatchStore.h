#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounts/Wallet.h"
#include "db/Database.h"
#include "matches/GameRow.h"
#include "matches/MatchRow.h"
#include "matches/MatchState.h"

namespace bd::server {

// SQL of matches and games. Callers hold the database lock inside a transaction.
//
// On a database server a match's row is the lock of its games: whoever reads the games to
// decide what to write locks the row first (`lock`, LoadMatchOfGame), so two such jobs of one
// match run one after the other at any isolation; a read-committed job takes it by writing it
// (TouchMatchOfGame), so that a serializable job whose snapshot is older fails on its lock and
// is run again instead of deciding on games as they were.
class MatchStore {
 public:
  static std::optional<MatchRow> LoadMatch(Database& db, int64_t matchId, bool lock = false);
  static std::optional<GameRow> LoadGame(Database& db, int64_t userId, int64_t gameNo);
  static std::vector<GameRow> GamesOfMatch(Database& db, int64_t matchId);
  // A live login token's user (`tokenKey`: TokenStore::Key) with that user's game `gameNo` and
  // its match, in one read (a reading connection's, before a job): none when the token is
  // unknown or expired, no game when the user has none of that number.
  struct GameOfToken {
    int64_t userId = 0;
    int64_t gameNo = 0;
    std::optional<GameRow> game;
    std::optional<MatchRow> match;
  };
  static std::optional<GameOfToken> LoadGameOfToken(Database& db, const std::string& tokenKey, int64_t gameNo,
                                                    int64_t now);
  // The match of the user's game `gameNo` with all its games (in id order), in one read; the
  // match row is locked.
  static std::optional<MatchState> LoadMatchOfGame(Database& db, int64_t userId, int64_t gameNo);
  static std::vector<GameRow> RecentGames(Database& db, int64_t userId, int limit);

  // How FindJoinable treats a match another job holds, on a database server.
  enum class Held { kSkip, kWait };
  // The oldest open match of the room that `userId` may join: opened by someone else since
  // `openSince`, whose opener's rating is within the band of `rating` (thousandths) that has
  // widened with the opener's wait (`band`, `perSecond`, `maxBand` in rating points). On a
  // database server the match found is locked; one held by another job is passed over
  // (`kSkip`) or waited for and looked at again as that job left it (`kWait`).
  static std::optional<MatchRow> FindJoinable(Database& db, int roomId, int64_t userId, int64_t openSince,
                                              int64_t rating, int band, int perSecond, int maxBand, int64_t now,
                                              Held held = Held::kSkip);
  // Only one job at a time may open a waiting match in the room (to the commit): whoever comes
  // next searches again and finds it. Nothing on an SQLite file.
  static void LockRoom(Database& db, int roomId);
  // Takes the lock of the match of the user's game `gameNo` by writing its row (as it is), as
  // the first statement of a read-committed job; its later statements then read every job
  // that held the lock before. Nothing on an SQLite file, whose one writer needs no lock.
  static void TouchMatchOfGame(Database& db, int64_t userId, int64_t gameNo);
  // A match open for a second player to join.
  static int64_t InsertMatch(Database& db, int roomId, int32_t seed, int64_t now);
  // A match against the house from the start (closed, with its rival `match` names) and the
  // player's `game` in it, numbered as InsertGame numbers it: sets both ids and the number. One
  // statement on a database server, two on the SQLite file.
  static void InsertHouseMatch(Database& db, MatchRow& match, GameRow& game, bool tutorial);
  // Closes the match to further players with `userId` as its second, if it is still open, has
  // no forfeit and is not the user's own; false (and no change) otherwise.
  static bool ClosePairing(Database& db, int64_t matchId, int64_t userId, int64_t now);
  static void SetHouseRival(Database& db, int64_t matchId, const std::string& name, int head, int score, int64_t now);

  // Numbers `game` (per player, the next after the player's highest; 1 is kept for the first
  // tutorial game) and inserts it, in one statement: sets its gameNo and id.
  static void InsertGame(Database& db, GameRow& game, bool tutorial);
  static void SaveGame(Database& db, const GameRow& game);
  // "game/begin": the wheel the client was given and the row's new status and start, in one write.
  static void StartGame(Database& db, const GameRow& game, const std::string& params);
  // What "game/end" stores beside the row's own fields; the replay's are empty while it is pending.
  struct Submission {
    int64_t reportedScore = 0;
    std::string reportedParams;
    std::string inputLog;
    std::optional<std::string> scoreParams;
    std::optional<std::string> endReason;
  };
  // "game/end" in one write of the row: what the client reported and its input log, with the
  // fields of `game` that follow from it (status, ended_at, and once replayed its score, verdict
  // and settlement). One update rather than one per step: each changes indexed columns, so
  // each writes every index of games again. False when a score was already in.
  static bool Submit(Database& db, const GameRow& game, const Submission& submission);
  // The replayed result, once; false when the game was already verified (or never submitted).
  static bool SetVerified(Database& db, int64_t gameId, int64_t score, const std::string& params,
                          const std::string& reason, bool mismatch);
  // A replay that did not finish: try again no earlier than `after`.
  static void PostponeVerification(Database& db, int64_t gameId, int64_t after);
  struct Unverified {
    int64_t gameId = 0;
    int64_t matchId = 0;
    int32_t seed = 0;
    std::string inputLog;
    int attempts = 0;
    int64_t reportedScore = 0;
    std::string reportedParams;
  };
  // Submitted games whose replay is still to be done, due ones first.
  static std::vector<Unverified> UnverifiedGames(Database& db, int64_t now, int limit);
  // True when this call moved the game from settled to claimed.
  static bool MarkClaimed(Database& db, int64_t gameId, int64_t now);

  // Whether the user claimed a won game of the room before, other than `exceptGameId`.
  static bool HasClaimedWin(Database& db, int64_t userId, int roomId, int64_t exceptGameId);
  // Matches with a game begun at or before `createdBefore` and never started, oldest first.
  static std::vector<int64_t> MatchesWithUnstartedGames(Database& db, int64_t createdBefore, int limit);

  // A settled score and its player's rating now (thousandths; none while unrated).
  struct RatedScore {
    int64_t score = 0;
    std::optional<int64_t> rating;
  };
  // The room's last `limit` real, replayed scores with their players' ratings, newest first:
  // what the house draws from, near the rating of the player it faces or of anyone.
  static std::vector<RatedScore> RecentRatedScores(Database& db, int roomId, int limit);
  // How many of the room's latest games the house looks through for players near a rating, per
  // score it wants: a rating nobody near has played at would otherwise walk the whole table.
  static constexpr int kNearLookBack = 20;
};

}  // namespace bd::server
