/*
 * Turns one player's game and its loaded match into the ordered JSON the client reads: the
 * player's own side, the rival's side and the facts they share. Nothing is written here, and the
 * one query looks up the rival's user row. Whether the player's own game has a result decides if
 * the rival's score is filled in.
 */
#include "matches/MatchView.h"

#include "matches/MatchStore.h"

namespace bd::server {

// The row itself stays unchanged; only the reported value differs. With begunAt 1000 and
// maxGameSeconds 300, the game reads as played from 1300 on.
int MatchView::ReportedStatus(const GameRow& game, const ServerConfig& config, int64_t now) {
  // Started long enough ago that the game must be over, but no score came: "played".
  if (game.status == GameRow::kStarted && game.begunAt && *game.begunAt + config.maxGameSeconds <= now) {
    return GameRow::kPlayed;
  }
  return game.status;
}

nlohmann::ordered_json MatchView::Build(Database& db, const ServerConfig& config, const MatchState& state,
                                        const GameRow& requested, int64_t now) {
  using Json = nlohmann::ordered_json;
  const std::optional<MatchRow>& match = state.match;
  const GameRow* fresh = state.Game(requested.id);
  // The copy in `state` goes first, because settling changes that one and not the row the caller
  // passed in.
  const GameRow& game = fresh ? *fresh : requested;
  const bool reveal = game.HasResult();

  Json mine;
  mine["status"] = ReportedStatus(game, config, now);
  mine["score"] = game.score.value_or(0);
  mine["game_id"] = game.gameNo;
  mine["seed"] = match ? match->seed : 0;

  Json rival;
  rival["status"] = 0;
  rival["score"] = 0;
  rival["name"] = "";
  rival["head_index"] = 0;
  std::optional<GameRow> other;
  for (const GameRow& g : state.games) {
    if (g.id != game.id) other = g;
  }
  if (other) {
    auto q = db.Prepare("SELECT name, head_index FROM users WHERE id = ?1");
    q->Bind(1, other->userId);
    if (q->Step()) {
      rival["name"] = q->Text(0);
      rival["head_index"] = q->Int(1);
    }
    rival["status"] = ReportedStatus(*other, config, now);
    rival["score"] = reveal ? other->score.value_or(0) : 0;
  } else if (match && match->HasHouseRival()) {
    // A house rival has no game row, so its status is derived from whether the player's game is
    // settled.
    rival["status"] = game.settled ? GameRow::kSettled : GameRow::kWaitingRival;
    rival["score"] = reveal ? match->houseScore : 0;
    rival["name"] = *match->houseName;
    rival["head_index"] = match->houseHead;
  }

  Json info;
  info["mine"] = std::move(mine);
  info["rival"] = std::move(rival);
  info["matched"] = game.createdAt;
  info["win"] = game.settled ? game.win : 0;
  const RoomConfig* room = config.FindRoom(game.roomId);
  info["room_params"] = room ? room->ToClientJson() : Json::object();
  return info;
}

}  // namespace bd::server
