/*
 * Reads and writes the rows of matches and games, keeping no state of its own beyond SQL texts
 * built once. Reads share one column list and two row readers that work by position, so the select
 * texts and the readers have to change together. A player's match is opened with InsertMatch or
 * found with FindJoinable and taken with ClosePairing, and InsertGame then adds the player's game;
 * InsertHouseMatch does both at once. Later writes move the game on through StartGame, Submit,
 * SetVerified and MarkClaimed. Several of these carry their precondition in the WHERE clause and
 * report through the count of changed rows whether the step took place.
 */
#include "matches/MatchStore.h"

#include "accounts/TokenStore.h"
#include "db/DatabaseError.h"
#include "rating/RatingStore.h"

namespace bd::server {
namespace {

// ReadGame takes these by position, so a new column goes here, into ReadGame and into
// kGameColumnCount together. GameColumnsOf also relies on a space standing only between two
// columns, so an expression with spaces in it would break the aliased form.
const char* kGameColumns =
    "id, match_id, user_id, game_no, room_id, status, score, wheel_mismatch, win, forfeit, fee_units, "
    "created_at, begun_at, ended_at, settled, reported_score, verified, score_mismatch";

// kGameColumns, each led by `alias.`.
std::string GameColumnsOf(const std::string& alias) {
  // Each space starts a new column, so the alias goes in after it: with "g", "id, match_id"
  // becomes "g.id, g.match_id".
  std::string out = alias + ".";
  for (const char* c = kGameColumns; *c != '\0'; ++c) {
    out += *c;
    if (*c == ' ') out += alias + ".";
  }
  return out;
}

// Also the distance from the first game column to whatever is selected after it: in
// LoadMatchOfGame the match starts at column 18, in LoadGameOfToken at 2 + 18 = 20.
constexpr int kGameColumnCount = 18;

// The game's columns (kGameColumns) from `first` on.
GameRow ReadGame(Statement& s, int first = 0) {
  // Columns that may be null are read as optionals, so a score of 0 stays distinct from no score
  // yet, and a game not begun or not ended has no time instead of time 0.
  GameRow g;
  g.id = s.Int(first);
  g.matchId = s.Int(first + 1);
  g.userId = s.Int(first + 2);
  g.gameNo = static_cast<int>(s.Int(first + 3));
  g.roomId = static_cast<int>(s.Int(first + 4));
  g.status = static_cast<int>(s.Int(first + 5));
  g.score = s.OptionalInt(first + 6);
  g.wheelMismatch = s.Int(first + 7) != 0;
  g.win = static_cast<int>(s.Int(first + 8));
  g.forfeit = s.Int(first + 9) != 0;
  g.feeUnits = s.Int(first + 10);
  g.createdAt = s.Int(first + 11);
  g.begunAt = s.OptionalInt(first + 12);
  g.endedAt = s.OptionalInt(first + 13);
  g.settled = s.Int(first + 14) != 0;
  g.reportedScore = s.OptionalInt(first + 15);
  g.verified = s.Int(first + 16) != 0;
  g.scoreMismatch = s.Int(first + 17) != 0;
  return g;
}

// The first column of every row, as integers.
std::vector<int64_t> IntColumn(Statement& q) {
  std::vector<int64_t> out;
  while (q.Step()) out.push_back(q.Int(0));
  return out;
}

// The match's columns from `first` on.
MatchRow ReadMatch(Statement& s, int first = 0) {
  // Expects nine columns in the order id, room_id, seed, created_at, open, house_name, house_head,
  // house_score, paired_at; the selects in this file spell them out in that order.
  MatchRow m;
  m.id = s.Int(first);
  m.roomId = static_cast<int>(s.Int(first + 1));
  m.seed = static_cast<int32_t>(s.Int(first + 2));
  m.createdAt = s.Int(first + 3);
  m.open = s.Int(first + 4) != 0;
  // A match without a house rival keeps houseName empty. The head and score are then 0 through the
  // COALESCE of the selects, so only the name tells whether there is a house rival.
  if (!s.IsNull(first + 5)) m.houseName = s.Text(first + 5);
  m.houseHead = static_cast<int>(s.Int(first + 6));
  m.houseScore = static_cast<int>(s.Int(first + 7));
  m.pairedAt = s.OptionalInt(first + 8);
  return m;
}

// The insert of a game into match `matchId` (an expression) from `from`, its number read in it:
// the client treats game id 1 as the tutorial game, so numbers count per player and 1 is kept
// for the first tutorial match. Read where it is written: one round trip, not two. Parameters
// ?2 to ?7 as BindGame binds them.
std::string GameInsertSql(const char* matchId, const char* from) {
  // A first tutorial game gets 1 even when the player already has others. Otherwise the number is
  // the highest plus one, where COALESCE makes a player without games count from 1: the first
  // ordinary game gets 2, and after 2 and 3 comes 4. A second tutorial game is numbered like an
  // ordinary one.
  return std::string("INSERT INTO games(match_id, user_id, game_no, room_id, status, fee_units, created_at) SELECT ") +
         matchId +
         ", ?2, CASE WHEN ?7 = 1 AND NOT EXISTS (SELECT 1 FROM games WHERE user_id = ?2 AND game_no = 1) THEN 1 "
         "ELSE (SELECT COALESCE(MAX(game_no), 1) + 1 FROM games WHERE user_id = ?2) END, ?3, ?4, ?5, ?6" +
         from + " RETURNING id, game_no, match_id";
}

// Leaves ?1 to the caller, since its meaning differs: the match id in InsertGame, the room in the
// combined statement of InsertHouseMatch.
void BindGame(Statement& q, const GameRow& g, bool tutorial) {
  q.Bind(2, g.userId).Bind(3, g.roomId).Bind(4, g.status).Bind(5, g.feeUnits).Bind(6, g.createdAt);
  q.Bind(7, tutorial ? 1 : 0);
}

// Reads the RETURNING columns of GameInsertSql in their order. The match id is among them because
// in the combined insert the match is created by the same statement, so the caller has no id for
// it beforehand.
void ReadInsertedGame(Statement& q, GameRow& g) {
  if (!q.Step()) throw DatabaseError("the insert returned no id");
  g.id = q.Int(0);
  g.gameNo = static_cast<int>(q.Int(1));
  g.matchId = q.Int(2);
  q.Run();
}

}  // namespace

std::optional<MatchRow> MatchStore::LoadMatch(Database& db, int64_t matchId, bool lock) {
  static const std::string sql =
      "SELECT id, room_id, seed, created_at, open, house_name, COALESCE(house_head, 0), COALESCE(house_score, 0), "
      "paired_at FROM matches WHERE id = ?1";
  // The SQLite file has one writer: nothing to lock there.
  static const std::string locking = sql + " FOR UPDATE";
  // A lock is taken only when the caller asks for it and the database is shared; a plain read
  // leaves the row free for other jobs.
  auto q = db.Prepare(lock && db.Shared() ? locking.c_str() : sql.c_str());
  q->Bind(1, matchId);
  if (!q->Step()) return std::nullopt;
  return ReadMatch(*q);
}

std::optional<GameRow> MatchStore::LoadGame(Database& db, int64_t userId, int64_t gameNo) {
  static const std::string sql = std::string("SELECT ") + kGameColumns + " FROM games WHERE user_id = ?1 AND game_no = ?2";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, userId).Bind(2, gameNo);
  if (!q->Step()) return std::nullopt;
  return ReadGame(*q);
}

std::optional<MatchState> MatchStore::LoadMatchOfGame(Database& db, int64_t userId, int64_t gameNo) {
  // `mine` finds the match through the player's own game and `g` then brings every game of that
  // match, the player's included. Each result row is thus one game with the same match columns
  // repeated after it.
  static const std::string sql =
      "SELECT " + GameColumnsOf("g") +
      ", m.id, m.room_id, m.seed, m.created_at, m.open, m.house_name, COALESCE(m.house_head, 0), "
      "COALESCE(m.house_score, 0), m.paired_at FROM games mine JOIN matches m ON m.id = mine.match_id "
      "JOIN games g ON g.match_id = mine.match_id WHERE mine.user_id = ?1 AND mine.game_no = ?2 ORDER BY g.id";
  // OF m restricts the lock to the match row; the joined games rows are not locked themselves.
  static const std::string locking = sql + " FOR UPDATE OF m";
  auto q = db.Prepare(db.Shared() ? locking.c_str() : sql.c_str());
  q->Bind(1, userId).Bind(2, gameNo);
  std::optional<MatchState> state;
  while (q->Step()) {
    // The match is the same in every row, so it is read from the first one only. Without a row the
    // state stays empty, which tells the caller that the player has no such game.
    if (!state) {
      state.emplace();
      state->match = ReadMatch(*q, kGameColumnCount);
    }
    state->games.push_back(ReadGame(*q));
  }
  return state;
}

std::optional<MatchStore::GameOfToken> MatchStore::LoadGameOfToken(Database& db, const std::string& tokenKey,
                                                                    int64_t gameNo, int64_t now) {
  // The left joins keep the token's row when the player has no game of that number, so a bad token
  // (no result) can be told from a missing game (a result with an empty `game`).
  static const std::string sql =
      "SELECT t.user_id, t.expires_at, " + GameColumnsOf("g") +
      ", m.id, m.room_id, m.seed, m.created_at, m.open, m.house_name, COALESCE(m.house_head, 0), "
      "COALESCE(m.house_score, 0), m.paired_at FROM tokens t LEFT JOIN games g ON g.user_id = t.user_id AND "
      "g.game_no = ?2 LEFT JOIN matches m ON m.id = g.match_id WHERE t.token_hash = ?1";
  constexpr int kGame = 2;
  // Columns 0 and 1 are the token's user and expiry, 2 to 19 the game and 20 to 28 the match.
  constexpr int kMatch = kGame + kGameColumnCount;
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, tokenKey).Bind(2, gameNo);
  if (!q->Step()) return std::nullopt;
  const std::optional<int64_t> user = TokenStore::UserOf(*q, 0, now);
  if (!user) return std::nullopt;
  GameOfToken read;
  read.userId = *user;
  read.gameNo = gameNo;
  // A null id means that the left join found no row, so the game is left empty instead of being
  // filled from nulls; the match is tested the same way.
  if (!q->IsNull(kGame)) read.game = ReadGame(*q, kGame);
  if (!q->IsNull(kMatch)) read.match = ReadMatch(*q, kMatch);
  return read;
}

std::vector<GameRow> MatchStore::GamesOfMatch(Database& db, int64_t matchId) {
  // Ordered by id like the games of LoadMatchOfGame, so both ways of reading a match list its
  // games alike. This read takes no lock; a caller that decides on the result locks the match
  // first.
  static const std::string sql = std::string("SELECT ") + kGameColumns + " FROM games WHERE match_id = ?1 ORDER BY id";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, matchId);
  std::vector<GameRow> out;
  while (q->Step()) out.push_back(ReadGame(*q));
  return out;
}

std::vector<GameRow> MatchStore::RecentGames(Database& db, int64_t userId, int limit) {
  static const std::string sql =
      std::string("SELECT ") + kGameColumns + " FROM games WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2";
  auto q = db.Prepare(sql.c_str());
  q->Bind(1, userId).Bind(2, limit);
  std::vector<GameRow> out;
  while (q->Step()) out.push_back(ReadGame(*q));
  return out;
}

// The allowed rating gap grows with the opener's wait. With band 100, perSecond 5 and maxBand 300,
// a match opened 20 seconds ago allows MIN(300, 100 + 5 * 20) = 200 points, compared as 200000
// thousandths; from 40 seconds on it stays at 300. MAX(0, ...) keeps a creation time later than
// `now` from narrowing the band below its start.
std::optional<MatchRow> MatchStore::FindJoinable(Database& db, int roomId, int64_t userId, int64_t openSince,
                                                 int64_t rating, int band, int perSecond, int maxBand, int64_t now,
                                                 Held held) {
  // An unrated opener counts at the starting rating.
  static const std::string sql =
      "SELECT m.id, m.room_id, m.seed, m.created_at, m.open, m.house_name, COALESCE(m.house_head, 0), "
      "COALESCE(m.house_score, 0), m.paired_at FROM matches m "
      "WHERE m.room_id = ?1 AND m.open = 1 AND m.created_at > ?3 "
      "AND NOT EXISTS (SELECT 1 FROM games g WHERE g.match_id = m.id AND (g.user_id = ?2 OR g.forfeit = 1)) "
      "AND ABS(COALESCE((SELECT r.rating FROM games g JOIN ratings r ON r.user_id = g.user_id "
      "WHERE g.match_id = m.id ORDER BY g.id LIMIT 1), ?9) - ?4) "
      "<= 1000 * MIN(?7, ?5 + ?6 * MAX(0, ?8 - m.created_at)) "
      "ORDER BY m.id LIMIT 1";
  static const std::string skipping = sql + " FOR UPDATE OF m SKIP LOCKED";
  static const std::string waiting = sql + " FOR UPDATE OF m";
  // An SQLite file gets the text without a locking clause; on a shared database `held` picks
  // between passing over locked matches and waiting for them.
  const std::string& text = !db.Shared() ? sql : held == Held::kSkip ? skipping : waiting;
  auto q = db.Prepare(text.c_str());
  q->Bind(1, roomId).Bind(2, userId).Bind(3, openSince).Bind(4, rating).Bind(5, band).Bind(6, perSecond);
  q->Bind(7, maxBand).Bind(8, now).Bind(9, RatingStore::StartingThousandths());
  if (!q->Step()) return std::nullopt;
  return ReadMatch(*q);
}

void MatchStore::TouchMatchOfGame(Database& db, int64_t userId, int64_t gameNo) {
  if (!db.Shared()) return;
  // Setting paired_at to itself leaves the data as it was but still takes the row's lock until the
  // transaction ends. If the player has no such game, the subquery is null and no row is touched.
  auto q = db.Prepare(
      "UPDATE matches SET paired_at = paired_at WHERE id = (SELECT match_id FROM games WHERE user_id = ?1 AND "
      "game_no = ?2)");
  q->Bind(1, userId).Bind(2, gameNo).Write();
}

int64_t MatchStore::InsertMatch(Database& db, int roomId, int32_t seed, int64_t now) {
  // paired_at and the house columns stay unset until ClosePairing or SetHouseRival fills them. The
  // returned id has to go into the opener's game before InsertGame is called.
  auto q = db.Prepare("INSERT INTO matches(room_id, seed, created_at, open) VALUES(?1, ?2, ?3, 1) RETURNING id");
  q->Bind(1, roomId).Bind(2, static_cast<int64_t>(seed)).Bind(3, now);
  return q->RunReturningId();
}

// `match.houseName` must be set, as both branches dereference it. The shared branch takes room and
// time from `game`, the other takes the match's from `match`, so the caller has to give both rows
// the same room and creation time.
void MatchStore::InsertHouseMatch(Database& db, MatchRow& match, GameRow& game, bool tutorial) {
  // The house's rival goes in with the match; the game's row takes its match's id.
  if (db.Shared()) {
    // One statement, one round trip: the match's insert feeds the game's (the SQLite file reads
    // no insert inside WITH). ?1 and ?3 are both the room: the game's parameters are InsertGame's.
    static const std::string sql =
        "WITH m AS (INSERT INTO matches(room_id, seed, created_at, open, paired_at, house_name, house_head, "
        "house_score) VALUES(?1, ?8, ?6, 0, ?6, ?9, ?10, ?11) RETURNING id) " +
        GameInsertSql("m.id", " FROM m");
    // The game part takes its match from m.id instead of ?1, which leaves ?1 free for the room;
    // the values only the match needs follow from ?8 on, after those of BindGame.
    auto q = db.Prepare(sql.c_str());
    BindGame(*q, game, tutorial);
    q->Bind(1, game.roomId).Bind(8, static_cast<int64_t>(match.seed)).Bind(9, *match.houseName);
    q->Bind(10, match.houseHead).Bind(11, match.houseScore);
    ReadInsertedGame(*q, game);
    match.id = game.matchId;
    return;
  }
  auto q = db.Prepare(
      "INSERT INTO matches(room_id, seed, created_at, open, paired_at, house_name, house_head, house_score) "
      "VALUES(?1, ?2, ?3, 0, ?3, ?4, ?5, ?6) RETURNING id");
  q->Bind(1, match.roomId).Bind(2, static_cast<int64_t>(match.seed)).Bind(3, match.createdAt);
  q->Bind(4, *match.houseName).Bind(5, match.houseHead).Bind(6, match.houseScore);
  match.id = q->RunReturningId();
  // The game's insert binds this id, so the match has to be written first.
  game.matchId = match.id;
  InsertGame(db, game, tutorial);
}

void MatchStore::LockRoom(Database& db, int roomId) {
  if (!db.Shared()) return;
  // A transaction's advisory lock, in a key range of its own (the schema's lock is a small
  // number): rooms live in the config, not in a table with rows to lock.
  constexpr int64_t kRoomKeys = int64_t{0x626400} << 32;
  auto q = db.Prepare("SELECT pg_advisory_xact_lock(?1)");
  q->Bind(1, kRoomKeys + roomId).Write();
}

bool MatchStore::ClosePairing(Database& db, int64_t matchId, int64_t userId, int64_t now) {
  // Checked again in the update, which on a database server reads everything committed by
  // whoever held the match before this job locked it (the search's own reads may be older).
  auto q = db.Prepare(
      "UPDATE matches SET open = 0, paired_at = ?2 WHERE id = ?1 AND open = 1 AND NOT EXISTS "
      "(SELECT 1 FROM games g WHERE g.match_id = ?1 AND (g.user_id = ?3 OR g.forfeit = 1))");
  q->Bind(1, matchId).Bind(2, now).Bind(3, userId).Run();
  // No changed row means that the match was closed, forfeited or the user's own by now; the caller
  // must then not add a game to it but may search again.
  return db.Changes() == 1;
}

void MatchStore::SetHouseRival(Database& db, int64_t matchId, const std::string& name, int head, int score,
                               int64_t now) {
  // Unlike ClosePairing this does not check that the match is still open, so it would overwrite an
  // earlier pairing. The caller has to know, with the match locked, that nobody has joined.
  auto q = db.Prepare(
      "UPDATE matches SET open = 0, paired_at = ?2, house_name = ?3, house_head = ?4, house_score = ?5 WHERE id = ?1");
  q->Bind(1, matchId).Bind(2, now).Bind(3, name).Bind(4, head).Bind(5, score).Write();
}

void MatchStore::InsertGame(Database& db, GameRow& g, bool tutorial) {
  // With an empty `from` the SELECT has no table and gives exactly one row, so one game is
  // inserted. `g.matchId` must already hold the match's id.
  static const std::string sql = GameInsertSql("?1", "");
  auto q = db.Prepare(sql.c_str());
  BindGame(*q, g, tutorial);
  q->Bind(1, g.matchId);
  ReadInsertedGame(*q, g);
}

void MatchStore::SaveGame(Database& db, const GameRow& g) {
  // Leaves the scores, the reports and the verified flag alone; those belong to Submit and
  // SetVerified. The fields listed are overwritten as a whole, and an empty time is stored as
  // null, so saving a row read before another job's change would undo that change.
  auto q = db.Prepare(
      "UPDATE games SET status = ?2, win = ?3, forfeit = ?4, begun_at = ?5, ended_at = ?6, settled = ?7 WHERE id = ?1");
  q->Bind(1, g.id).Bind(2, g.status).Bind(3, g.win).Bind(4, g.forfeit ? 1 : 0);
  if (g.begunAt) q->Bind(5, *g.begunAt); else q->BindNull(5);
  if (g.endedAt) q->Bind(6, *g.endedAt); else q->BindNull(6);
  q->Bind(7, g.settled ? 1 : 0).Write();
}

void MatchStore::StartGame(Database& db, const GameRow& g, const std::string& params) {
  // game_params is not one of kGameColumns, so a GameRow does not carry it and SaveGame leaves it
  // as stored here.
  auto q = db.Prepare("UPDATE games SET game_params = ?2, status = ?3, begun_at = ?4 WHERE id = ?1");
  q->Bind(1, g.id).Bind(2, params).Bind(3, g.status);
  if (g.begunAt) q->Bind(4, *g.begunAt); else q->BindNull(4);
  q->Write();
}

bool MatchStore::Submit(Database& db, const GameRow& g, const Submission& s) {
  // The first report wins: a repeated one finds reported_score set, changes nothing and returns
  // false. If the replay is still pending, score, score_params and end_reason go in as null with
  // verified 0, which leaves the game for UnverifiedGames; a game stored with verified 1 is not
  // picked up there.
  auto q = db.Prepare(
      "UPDATE games SET reported_score = ?2, reported_params = ?3, input_log = ?4, ended_at = ?5, status = ?6, "
      "score = ?7, score_params = ?8, end_reason = ?9, score_mismatch = ?10, verified = ?11, win = ?12, settled = ?13 "
      "WHERE id = ?1 AND reported_score IS NULL AND verified = 0");
  q->Bind(1, g.id).Bind(2, s.reportedScore).Bind(3, s.reportedParams).Bind(4, s.inputLog);
  if (g.endedAt) q->Bind(5, *g.endedAt); else q->BindNull(5);
  q->Bind(6, g.status);
  if (g.score) q->Bind(7, *g.score); else q->BindNull(7);
  if (s.scoreParams) q->Bind(8, *s.scoreParams); else q->BindNull(8);
  if (s.endReason) q->Bind(9, *s.endReason); else q->BindNull(9);
  q->Bind(10, g.scoreMismatch ? 1 : 0).Bind(11, g.verified ? 1 : 0).Bind(12, g.win).Bind(13, g.settled ? 1 : 0).Run();
  return db.Changes() == 1;
}

bool MatchStore::SetVerified(Database& db, int64_t gameId, int64_t score, const std::string& params,
                             const std::string& reason, bool mismatch) {
  // Writes only the replay's result. Win, status and settlement are left as they are, for SaveGame
  // to store once they have been worked out. Of two replays of one game, the second changes no row
  // and gets false.
  auto q = db.Prepare(
      "UPDATE games SET score = ?2, score_params = ?3, end_reason = ?4, score_mismatch = ?5, verified = 1 "
      "WHERE id = ?1 AND verified = 0 AND reported_score IS NOT NULL");
  q->Bind(1, gameId).Bind(2, score).Bind(3, params).Bind(4, reason).Bind(5, mismatch ? 1 : 0).Run();
  return db.Changes() == 1;
}

void MatchStore::PostponeVerification(Database& db, int64_t gameId, int64_t after) {
  // The attempts are counted in the update itself, and a game verified in the meantime is left
  // alone. `after` is a point in time, not a delay: with 1060, UnverifiedGames passes the game
  // over at 1059 and returns it at 1060.
  auto q = db.Prepare(
      "UPDATE games SET verify_attempts = verify_attempts + 1, verify_after = ?2 WHERE id = ?1 AND verified = 0");
  q->Bind(1, gameId).Bind(2, after).Run();
}

std::vector<MatchStore::Unverified> MatchStore::UnverifiedGames(Database& db, int64_t now, int limit) {
  // The seed comes from the match because both players' games share it. Forfeited games are left
  // out, and ordering by verify_after puts postponed games behind those that were due earlier, so
  // one failing replay does not hold up the rest.
  auto q = db.Prepare(
      "SELECT g.id, g.match_id, m.seed, g.input_log, g.verify_attempts, g.reported_score, "
      "COALESCE(g.reported_params, '') FROM games g JOIN matches m ON m.id = g.match_id "
      "WHERE g.reported_score IS NOT NULL AND g.verified = 0 AND g.forfeit = 0 AND g.verify_after <= ?1 "
      "AND g.input_log IS NOT NULL ORDER BY g.verify_after, g.id LIMIT ?2");
  q->Bind(1, now).Bind(2, limit);
  std::vector<Unverified> out;
  while (q->Step()) {
    out.push_back({q->Int(0), q->Int(1), static_cast<int32_t>(q->Int(2)), q->Text(3), static_cast<int>(q->Int(4)),
                   q->Int(5), q->Text(6)});
  }
  return out;
}

bool MatchStore::MarkClaimed(Database& db, int64_t gameId, int64_t now) {
  // The old status is part of the condition, so of two claims of one game only one gets true; a
  // game that is not yet settled gets false as well.
  auto q = db.Prepare("UPDATE games SET status = 6, claimed_at = ?2 WHERE id = ?1 AND status = 5");
  q->Bind(1, gameId).Bind(2, now).Run();
  return db.Changes() == 1;
}

bool MatchStore::HasClaimedWin(Database& db, int64_t userId, int roomId, int64_t exceptGameId) {
  // claimed_at is what MarkClaimed sets. Leaving out `exceptGameId` gives the same answer whether
  // the current game has been marked already or not.
  auto q = db.Prepare(
      "SELECT 1 FROM games WHERE user_id = ?1 AND room_id = ?2 AND win = 1 AND claimed_at IS NOT NULL AND id <> ?3 "
      "LIMIT 1");
  q->Bind(1, userId).Bind(2, roomId).Bind(3, exceptGameId);
  return q->Step();
}

std::vector<int64_t> MatchStore::MatchesWithUnstartedGames(Database& db, int64_t createdBefore, int limit) {
  // Served by the partial index games_unstarted (an unstarted game has no begun_at yet).
  auto q = db.Prepare(
      "SELECT match_id FROM games WHERE status = 1 AND begun_at IS NULL AND forfeit = 0 AND created_at <= ?1 "
      "GROUP BY match_id ORDER BY MIN(created_at), match_id LIMIT ?2");
  q->Bind(1, createdBefore).Bind(2, limit);
  return IntColumn(*q);
}

std::vector<MatchStore::RatedScore> MatchStore::RecentRatedScores(Database& db, int roomId, int limit) {
  // The limit applies before the join, so ratings are looked up for at most `limit` games. The
  // left join keeps scores of unrated players, and the outer ORDER BY is needed again because a
  // join does not promise to keep the inner order.
  auto q = db.Prepare(
      "SELECT g.score, r.rating FROM (SELECT score, user_id, ended_at, id FROM games "
      "WHERE room_id = ?1 AND score IS NOT NULL AND forfeit = 0 AND verified = 1 "
      "ORDER BY ended_at DESC, id DESC LIMIT ?2) g LEFT JOIN ratings r ON r.user_id = g.user_id "
      "ORDER BY g.ended_at DESC, g.id DESC");
  q->Bind(1, roomId).Bind(2, limit);
  std::vector<RatedScore> out;
  while (q->Step()) out.push_back({q->Int(0), q->OptionalInt(1)});
  return out;
}

}  // namespace bd::server
