#include "matches/MatchService.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>

#include "accounts/TokenStore.h"
#include "accounts/Wallet.h"
#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "matches/HouseRival.h"
#include "matches/MatchStore.h"
#include "matches/MatchView.h"
#include "matches/Settlement.h"
#include "rating/RatingStore.h"
#include "game/InputLog.h"
#include "replay/ReplayVerdict.h"
#include "util/Crypto.h"
#include "util/JsonText.h"
#include "util/SeededRandom.h"
#include "util/ServerLog.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {
constexpr int64_t kMaxGameNo = 2000000000;
}

MatchService::MatchService(const ServerConfig& config, std::function<int64_t()> clock, ReplayPool& replays,
                           ReplayVerifier& verifier)
    : config_(config),
      clock_(std::move(clock)),
      replays_(replays),
      verifier_(verifier),
      recentScores_(config.recentScoresMaxAgeMs) {}

void MatchService::Register(ApiRouter& router) {
  // game/match/begin runs read committed as well: the player's row, the match it joins and the
  // room it opens a match in are locked before what they decide is read (see MatchBegin).
  router.Add("POST", "game/match/begin",
             {true, [this](RequestContext& c) { PrepareMatchBegin(c); }, [this](RequestContext& c) { return MatchBegin(c); },
              false, TxIsolation::kReadCommitted,
              [this](Database& reader, RequestContext& c) { return ReadUserAndRating(reader, c); }});
  const auto readUser = [this](Database& reader, RequestContext& c) { return ReadUserAndGame(reader, c); };
  router.Add("POST", "game/match/end",
             {true, [this](RequestContext& c) { WaitForRival(c); }, [this](RequestContext& c) { return MatchResult(c); },
              false, TxIsolation::kSerializable, readUser});
  // game/begin and game/end run read committed: before they read any game they take the match's
  // lock (see MatchStore), and every decision after it is under that lock, a user's (ratings) or
  // a conditional update.
  router.Add("POST", "game/begin",
             {true, nullptr, [this](RequestContext& c) { return GameBegin(c); }, false, TxIsolation::kReadCommitted});
  router.Add("POST", "game/end",
             {true, [this](RequestContext& c) { PrepareGameEnd(c); }, [this](RequestContext& c) { return GameEnd(c); },
              false, TxIsolation::kReadCommitted, readUser});
  router.Add("GET", "game/info", {true, nullptr, [this](RequestContext& c) { return GameInfo(c); }});
  router.Add("POST", "game/claim", {true, nullptr, [this](RequestContext& c) { return Claim(c); }});
  router.Add("POST", "game/give_up", {true, nullptr, [this](RequestContext& c) { return GiveUp(c); }});
  router.Add("GET", "game/history", {true, nullptr, [this](RequestContext& c) { return History(c); }});
}

void MatchService::Stop() {
  stopping_ = true;
  NotifyPairing();
}

void MatchService::NotifyPairing() {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    ++pairingGeneration_;
  }
  pairingChanged_.notify_all();
}

GameRow MatchService::CurrentGame(RequestContext& ctx, MatchState* stateOut) {
  const int64_t gameNo = ctx.Int("game_id", 1, kMaxGameNo);
  // The game, its match and the rival's game in one read: each read is a round trip on a
  // database server.
  std::optional<MatchState> state = MatchStore::LoadMatchOfGame(ctx.Db(), ctx.UserId(), gameNo);
  if (!state) throw ApiError(ApiCode::kUnknownGame, "no such game");
  Settlement::Settle(ctx.Db(), config_, *state, ctx.Now(), 0);
  GameRow current;
  for (const GameRow& g : state->games) {
    if (g.userId == ctx.UserId() && g.gameNo == gameNo) current = g;
  }
  if (stateOut) *stateOut = std::move(*state);
  return current;
}

MatchService::Json MatchService::View(RequestContext& ctx, const GameRow& game) {
  return View(ctx, Settlement::Refresh(ctx.Db(), config_, game.matchId, ctx.Now()), game);
}

MatchService::Json MatchService::View(RequestContext& ctx, const MatchState& state, const GameRow& game) {
  return MatchView::Build(ctx.Db(), config_, state, game, ctx.Now());
}

const RoomConfig& MatchService::RoomOf(RequestContext& ctx) const {
  // The client sends its copy of the room; only the id is taken, the terms are the server's.
  const Json room = JsonText::Parse(ctx.Text("room_params", 4096), 4096);
  if (room.is_discarded() || !room.is_object() || !room.contains("id") || !room["id"].is_number_integer()) {
    throw ApiError(ApiCode::kBadParameter, "room_params must be a room record with an id");
  }
  const RoomConfig* config = config_.FindRoom(room["id"].get<int>());
  if (config == nullptr) throw ApiError(ApiCode::kUnknownRoom, "no such room");
  return *config;
}

void MatchService::PrepareMatchBegin(RequestContext& ctx) {
  // A bad request is left for the operation to refuse.
  const RoomConfig* config = nullptr;
  try {
    config = &RoomOf(ctx);
  } catch (const ApiError&) {
    return;
  }
  if (config->houseWaitSeconds > 0) return;
  // A sample of settled scores: a moment old is as good, and the operation changes none of it.
  const HouseRival rival = [&] {
    Database::Reader reader = ctx.Db().Read();
    const auto* carried = std::any_cast<RatingStore::RatingOfToken>(&ctx.Carried());
    const int64_t rating = carried != nullptr ? carried->thousandths : RatingStore::Thousandths(*reader, ctx.UserId());
    const auto recent =
        recentScores_.Of(*reader, config->id, HouseRival::WindowSize(config_), config_.minRecentScores);
    return HouseRival::DrawAmong(*recent, config_, *config, rating);
  }();
  ctx.Scratch()["house"] = {{"name", rival.name}, {"head", rival.headIndex}, {"score", rival.score}};
}

MatchService::Json MatchService::MatchBegin(RequestContext& ctx) {
  Database& db = ctx.Db();
  ctx.Int("type", 0, 1000);
  const RoomConfig* config = &RoomOf(ctx);

  const int64_t fee = config->FeeUnits();
  const int64_t feeChips = config->FeeInMoney() ? 0 : fee;
  const int64_t feeCents = config->FeeInMoney() ? fee : 0;
  const int64_t now = ctx.Now();

  // On a database server at read committed every statement reads what was committed when it
  // began. The fee comes first, and with it the player's row's lock: two begins of one player
  // run one after the other, so the game number below is new, and the update, which re-reads
  // the row once its lock is granted, never takes more than the balance as it stands. Its ledger
  // row follows once the game's id is known. Nothing is written before it, so a refusal undoes
  // nothing.
  const std::optional<Balance> balance = Wallet::Take(db, ctx.UserId(), feeChips, feeCents);
  if (!balance) throw ApiError(ApiCode::kInsufficientBalance, "balance does not cover the entry fee");
  // The match as this job leaves it, so that the reply needs no read of it: nobody else can
  // change it before the commit (joined: locked; opened here: not visible to others yet).
  MatchState state;
  if (config->houseWaitSeconds > 0) {
    // Decides only how near a rival must be: a moment old is as good.
    const int64_t rating = RatingStore::Thousandths(db, ctx.UserId());
    state.match = JoinWaiting(ctx, *config, rating, MatchStore::Held::kSkip);
    if (!state.match && db.Shared()) {
      // Nothing to join: before opening, wait for anyone opening in this room now and look
      // again, waiting for matches others hold too, so two players searching at once meet.
      MatchStore::LockRoom(db, config->id);
      state.match = JoinWaiting(ctx, *config, rating, MatchStore::Held::kWait);
    }
  }
  const bool joined = state.match.has_value();
  // Against the house at once: the match goes in with the game, below.
  const bool house = !joined && config->houseWaitSeconds == 0;
  if (joined) {
    state.games = MatchStore::GamesOfMatch(db, state.match->id);
  } else {
    MatchRow& match = state.match.emplace();
    match.roomId = config->id;
    match.seed = Crypto::RandomSeed();
    match.createdAt = now;
    if (house) {
      const nlohmann::json& scratch = ctx.Scratch();
      const auto drawn = scratch.find("house");
      HouseRival rival;
      if (drawn != scratch.end()) {
        rival.name = drawn->at("name").get<std::string>();
        rival.headIndex = drawn->at("head").get<int>();
        rival.score = drawn->at("score").get<int>();
      } else {
        rival = HouseRival::Draw(db, config_, *config, ctx.UserId());
      }
      match.houseName = rival.name;
      match.houseHead = rival.headIndex;
      match.houseScore = rival.score;
      match.pairedAt = now;
    } else {
      match.open = true;
      match.id = MatchStore::InsertMatch(db, config->id, match.seed, now);
    }
  }

  GameRow game;
  game.matchId = state.match->id;
  game.userId = ctx.UserId();
  game.roomId = config->id;
  game.status = GameRow::kBegun;
  game.feeUnits = fee;
  game.createdAt = now;
  const bool tutorial = config->id == config_.tutorialRoomId;
  if (house) {
    MatchStore::InsertHouseMatch(db, *state.match, game, tutorial);
  } else {
    MatchStore::InsertGame(db, game, tutorial);
  }
  Wallet::Record(db, ctx.UserId(), -feeChips, -feeCents, "match_fee", "game:" + std::to_string(game.id), now);
  if (joined) NotifyPairing();
  state.games.push_back(game);
  // Whatever is due on a match is done before it is shown (on a match just begun, nothing is).
  Settlement::Settle(db, config_, state, now, 0);

  Json data;
  data["info"] = View(ctx, state, game);
  data["balance"] = Wallet::ToJson(*balance);
  return data;
}

std::optional<MatchRow> MatchService::JoinWaiting(RequestContext& ctx, const RoomConfig& room, int64_t rating,
                                                  MatchStore::Held held) {
  Database& db = ctx.Db();
  const int64_t now = ctx.Now();
  // A match found may turn out taken once its lock is granted (its opener gave up, another
  // player got in first); the next search reads that and passes it by.
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    const std::optional<MatchRow> open =
        MatchStore::FindJoinable(db, room.id, ctx.UserId(), now - room.houseWaitSeconds, rating, config_.ratingBand,
                                 config_.ratingBandPerSecond, config_.ratingBandMax, now, held);
    if (!open) return std::nullopt;
    if (MatchStore::ClosePairing(db, open->id, ctx.UserId(), now)) {
      MatchRow closed = *open;
      closed.open = false;
      closed.pairedAt = now;
      return closed;
    }
  }
  return std::nullopt;
}

std::optional<int64_t> MatchService::ReadUserAndRating(Database& reader, RequestContext& ctx) {
  // Only a room that gives the house at once draws on the rating; a bad room is refused later.
  bool house = false;
  try {
    house = RoomOf(ctx).houseWaitSeconds == 0;
  } catch (const ApiError&) {
  }
  if (!house) return TokenStore::Lookup(reader, ctx.Token(), ctx.Now());
  if (ctx.Token().empty()) return std::nullopt;
  const auto read = RatingStore::LoadRatingOfToken(reader, TokenStore::Key(ctx.Token()), ctx.Now());
  if (!read) return std::nullopt;
  ctx.Carried() = *read;
  return read->userId;
}

std::optional<int64_t> MatchService::ReadUserAndGame(Database& reader, RequestContext& ctx) {
  // A request without a usable game number is left for the operation to refuse: only its token.
  const auto param = ctx.Params().find("game_id");
  const std::optional<int64_t> gameNo = param != ctx.Params().end() ? TextCheck::ParseInt(param->second) : std::nullopt;
  if (!gameNo || *gameNo < 1 || *gameNo > kMaxGameNo) return TokenStore::Lookup(reader, ctx.Token(), ctx.Now());
  if (ctx.Token().empty()) return std::nullopt;
  std::optional<MatchStore::GameOfToken> read =
      MatchStore::LoadGameOfToken(reader, TokenStore::Key(ctx.Token()), *gameNo, ctx.Now());
  if (!read) return std::nullopt;
  const int64_t user = read->userId;
  ctx.Carried() = std::move(*read);
  return user;
}

std::pair<std::optional<GameRow>, std::optional<MatchRow>> MatchService::GameAndMatch(RequestContext& ctx,
                                                                                       int64_t gameNo) {
  // The token's read brought them (once: a request that waits reads them again).
  if (auto* read = std::any_cast<MatchStore::GameOfToken>(&ctx.Carried())) {
    if (read->userId == ctx.UserId() && read->gameNo == gameNo) {
      auto found = std::make_pair(std::move(read->game), std::move(read->match));
      ctx.Carried().reset();
      return found;
    }
  }
  Database::Reader reader = ctx.Db().Read();
  std::optional<GameRow> game = MatchStore::LoadGame(*reader, ctx.UserId(), gameNo);
  std::optional<MatchRow> match = game ? MatchStore::LoadMatch(*reader, game->matchId) : std::nullopt;
  return {std::move(game), std::move(match)};
}

void MatchService::WaitForRival(RequestContext& ctx) {
  // The match result names the rival. While the room's wait for another player is still running
  // (and shorter than the cap), hold the answer until someone joins or the house steps in.
  const auto param = ctx.Params().find("game_id");
  if (param == ctx.Params().end()) return;
  const std::optional<int64_t> parsed = TextCheck::ParseInt(param->second);
  if (!parsed || *parsed <= 0) return;
  const int64_t gameNo = *parsed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(config_.resultWaitMaxSeconds);
  Database& db = ctx.Db();
  while (!stopping_) {
    uint64_t generation = 0;
    {
      std::lock_guard<std::mutex> lock(waitMutex_);
      generation = pairingGeneration_;
    }
    int64_t waitSeconds = 0;
    {
      const auto [game, match] = GameAndMatch(ctx, gameNo);
      if (!game) return;
      const RoomConfig* room = match ? config_.FindRoom(match->roomId) : nullptr;
      if (!match || !match->open || room == nullptr) return;
      waitSeconds = match->createdAt + room->houseWaitSeconds - clock_();
    }
    if (waitSeconds <= 0) return;
    auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds));
    if (db.Shared()) until = std::min(until, std::chrono::steady_clock::now() + Database::kSharedPollInterval);
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::unique_lock<std::mutex> lock(waitMutex_);
    pairingChanged_.wait_until(lock, until, [&] { return stopping_ || pairingGeneration_ != generation; });
  }
}

MatchService::Json MatchService::MatchResult(RequestContext& ctx) {
  MatchState state;
  const GameRow game = CurrentGame(ctx, &state);
  return View(ctx, state, game);
}

MatchService::Json MatchService::GameBegin(RequestContext& ctx) {
  MatchStore::TouchMatchOfGame(ctx.Db(), ctx.UserId(), ctx.Int("game_id", 1, kMaxGameNo));
  MatchState state;
  GameRow game = CurrentGame(ctx, &state);
  const Json params = Json::parse(ctx.Text("game_params", 1024), nullptr, false);
  if (params.is_discarded() || !params.is_object() || !params.contains("levelHardConfig") ||
      !params.contains("levelKnifeConfig") || !params["levelHardConfig"].is_number_integer() ||
      !params["levelKnifeConfig"].is_number_integer()) {
    throw ApiError(ApiCode::kBadParameter, "game_params must carry levelHardConfig and levelKnifeConfig");
  }
  if (game.forfeit || game.HasResult() || game.Submitted()) throw ApiError(ApiCode::kGameClosed, "this game is already over");
  // One seed, one game: a second begin would let a player whose game went badly play it again.
  if (game.begunAt) throw ApiError(ApiCode::kGameAlreadyBegun, "this game has already begun");

  const int seed = state.match ? state.match->seed : 0;
  const int expectedHard = bd::SeededDraw(0, config_.wheelPrograms, seed);
  const int expectedKnife = bd::SeededDraw(0, config_.wheelLayouts, seed);
  const auto hard = params["levelHardConfig"].get<int64_t>();
  const auto knife = params["levelKnifeConfig"].get<int64_t>();
  if (hard != expectedHard || knife != expectedKnife) {
    ServerLog::Warn("wheel mismatch: user " + std::to_string(ctx.UserId()) + " game " + std::to_string(game.gameNo) +
                    " reported " + std::to_string(hard) + "/" + std::to_string(knife) + ", seed gives " +
                    std::to_string(expectedHard) + "/" + std::to_string(expectedKnife));
    throw ApiError(ApiCode::kWheelMismatch, "the wheel does not match the match seed");
  }
  game.status = GameRow::kStarted;
  game.begunAt = ctx.Now();
  MatchStore::StartGame(ctx.Db(), game, params.dump());
  for (GameRow& g : state.games) {
    if (g.id == game.id) g = game;
  }
  return View(ctx, state, game);
}

void MatchService::PrepareGameEnd(RequestContext& ctx) {
  // Everything here is read again and checked on the database thread; this only saves that
  // thread the replay's time. Whatever goes wrong is left for the operation to refuse.
  nlohmann::json& scratch = ctx.Scratch();
  const auto log = ctx.Params().find("input_log");
  const auto id = ctx.Params().find("game_id");
  if (log == ctx.Params().end() || id == ctx.Params().end()) return;
  const InputLogDecoding decoded = DecodeInputLog(log->second);
  if (!decoded.log) {
    scratch["log_error"] = decoded.error;
    return;
  }
  if (!decoded.log->holds.empty()) return;
  const std::optional<int64_t> gameNo = TextCheck::ParseInt(id->second);
  if (!gameNo || *gameNo < 1 || *gameNo > kMaxGameNo) return;
  int32_t seed = 0;
  {
    const auto [game, match] = GameAndMatch(ctx, *gameNo);
    if (!game || !game->begunAt || game->Submitted() || game->forfeit) return;
    if (!match) return;
    seed = match->seed;
  }
  // Copies of one game/end sent at once share one replay (see ReplayOnce).
  const std::string game = std::to_string(ctx.UserId()) + ":" + std::to_string(*gameNo) + ":" + std::to_string(seed);
  ReplayPool::Outcome outcome = replayOnce_.Replay(game, log->second, [&] { return replays_.Replay(seed, log->second); });
  if (outcome.done) {
    scratch["replay"] = outcome.result.ToJson();
    scratch["replay_seed"] = seed;
  } else {
    scratch["replay_failure"] = outcome.failure;
  }
}

MatchService::Json MatchService::GameEnd(RequestContext& ctx) {
  MatchStore::TouchMatchOfGame(ctx.Db(), ctx.UserId(), ctx.Int("game_id", 1, kMaxGameNo));
  MatchState state;
  const GameRow game = CurrentGame(ctx, &state);
  const int64_t score = ctx.Int("score", 0, config_.maxScore);
  const Json parts = Json::parse(ctx.Text("score_params", 1024), nullptr, false);
  static const char* keys[] = {"knifeScore", "timeScore", "liveScore", "comboScore"};
  if (parts.is_discarded() || !parts.is_object()) throw ApiError(ApiCode::kBadParameter, "score_params is not a JSON object");
  int64_t sum = 0;
  for (const char* key : keys) {
    if (!parts.contains(key) || !parts[key].is_number_integer()) {
      throw ApiError(ApiCode::kBadParameter, std::string("score_params lacks ") + key);
    }
    const auto part = parts[key].get<int64_t>();
    if (part < 0 || part > config_.maxScore) throw ApiError(ApiCode::kBadParameter, std::string(key) + " is out of range");
    sum += part;
  }
  if (sum != score) throw ApiError(ApiCode::kBadParameter, "score is not the sum of its components");
  if (game.Submitted() || game.score) throw ApiError(ApiCode::kScoreAlreadySubmitted, "the score of this game is already in");
  if (game.forfeit) throw ApiError(ApiCode::kGameClosed, "this game was given up");
  if (!game.begunAt) throw ApiError(ApiCode::kGameNotBegun, "game/end without game/begin");

  // The log is the game: without one, or with one no game can produce, there is no score.
  if (!ctx.Has("input_log")) throw ApiError(ApiCode::kImpossibleLog, "game/end carries no input_log");
  const std::string log = ctx.Text("input_log", InputLog::kMaxTextBytes, true);
  const nlohmann::json& scratch = ctx.Scratch();
  if (scratch.contains("log_error")) throw ApiError(ApiCode::kImpossibleLog, scratch["log_error"].get<std::string>());
  const InputLogDecoding decoded = DecodeInputLog(log);
  if (!decoded.log) throw ApiError(ApiCode::kImpossibleLog, decoded.error);
  // Only practice stops the clock while a finger is on the UI; a match log never says so.
  if (!decoded.log->holds.empty()) throw ApiError(ApiCode::kImpossibleLog, "a match game's clock is never held");

  std::optional<GameReplayResult> replay;
  const std::optional<MatchRow>& match = state.match;
  if (scratch.contains("replay") && match && scratch.value("replay_seed", 0) == match->seed) {
    replay = GameReplayResult::FromJson(scratch["replay"]);
    if (!replay->ok) throw ApiError(ApiCode::kImpossibleLog, "no game plays this log: " + replay->error);
  }
  MatchStore::Submission submission;
  submission.reportedScore = score;
  submission.reportedParams = parts.dump();
  submission.inputLog = log;
  GameRow submitted = game;
  submitted.reportedScore = score;
  submitted.endedAt = ctx.Now();
  submitted.status = GameRow::kWaitingRival;
  if (replay) {
    const ReplayVerdict::Judgement verdict = ReplayVerdict::Judge(game.id, score, submission.reportedParams, *replay);
    submitted.score = verdict.score;
    submitted.verified = true;
    submitted.scoreMismatch = verdict.mismatch;
    submission.scoreParams = verdict.params;
    submission.endReason = verdict.reason;
  }
  for (GameRow& g : state.games) {
    if (g.id == submitted.id) g = submitted;
  }
  // The match is settled as if the row were written, and the row is then written once with
  // all of it; should the write find a score already in, the whole job is undone.
  if (replay) Settlement::Settle(ctx.Db(), config_, state, ctx.Now(), submitted.id);
  if (const GameRow* settled = state.Game(submitted.id)) submitted = *settled;
  if (!MatchStore::Submit(ctx.Db(), submitted, submission)) {
    throw ApiError(ApiCode::kScoreAlreadySubmitted, "the score of this game is already in");
  }
  if (!replay) {
    // The replay did not finish (a worker crashed or ran out of time): the game waits,
    // unverified and unpaid, for the verifier's next try.
    ServerLog::Warn("game " + std::to_string(game.id) + " left unverified: " + scratch.value("replay_failure", std::string("no replay")));
    verifier_.Notify();
  }
  return View(ctx, state, submitted);
}

MatchService::Json MatchService::GameInfo(RequestContext& ctx) {
  MatchState state;
  const GameRow game = CurrentGame(ctx, &state);
  return View(ctx, state, game);
}

MatchService::Json MatchService::Claim(RequestContext& ctx) {
  MatchState state;
  GameRow game = CurrentGame(ctx, &state);
  if (game.status < GameRow::kSettled) throw ApiError(ApiCode::kNotSettled, "this match is not settled yet");
  // Only the call that moves the game from settled to claimed pays; repeats find it claimed.
  std::optional<Balance> credited;
  if (MatchStore::MarkClaimed(ctx.Db(), game.id, ctx.Now()) && game.win == 1) {
    const RoomConfig* room = config_.FindRoom(game.roomId);
    // The tutorial's reward is a welcome, paid for the first won tutorial match of an account only.
    const bool rewarded = room != nullptr && room->id == config_.tutorialRoomId &&
                          MatchStore::HasClaimedWin(ctx.Db(), ctx.UserId(), room->id, game.id);
    if (room != nullptr && !rewarded) {
      const int64_t reward = room->RewardUnits();
      credited = Wallet::Credit(ctx.Db(), ctx.UserId(), room->RewardInMoney() ? 0 : reward,
                                room->RewardInMoney() ? reward : 0, "match_reward", "game:" + std::to_string(game.id),
                                ctx.Now());
    }
  }
  Json data;
  // The credit gives the balance it leaves; read only when nothing was paid.
  data["balance"] = Wallet::ToJson(credited ? *credited : Wallet::Get(ctx.Db(), ctx.UserId()));
  // Claiming changes this game's status only, so the match read above is still right.
  for (GameRow& g : state.games) {
    if (g.id == game.id) g.status = GameRow::kClaimed;
  }
  data["info"] = View(ctx, state, game);
  return data;
}

MatchService::Json MatchService::GiveUp(RequestContext& ctx) {
  GameRow game = CurrentGame(ctx);
  if (!game.forfeit) {
    if (game.HasResult() || game.status >= GameRow::kWaitingRival) {
      throw ApiError(ApiCode::kCannotGiveUp, "a game with a score cannot be given up");
    }
    game.forfeit = true;
    game.status = GameRow::kClaimed;
    game.endedAt = ctx.Now();
    MatchStore::SaveGame(ctx.Db(), game);
    // Nobody should join a match its opener has left: the house takes the other seat.
    const std::optional<MatchRow> match = MatchStore::LoadMatch(ctx.Db(), game.matchId);
    const RoomConfig* room = config_.FindRoom(game.roomId);
    if (match && match->open && room != nullptr) {
      const HouseRival rival = HouseRival::Draw(ctx.Db(), config_, *room);
      MatchStore::SetHouseRival(ctx.Db(), match->id, rival.name, rival.headIndex, rival.score, ctx.Now());
    }
  }
  return View(ctx, game);
}

MatchService::Json MatchService::History(RequestContext& ctx) {
  ctx.Int("type", 0, 1000);
  const int limit = static_cast<int>(std::min<int64_t>(ctx.Int("limit", 1, 1000), config_.historyLimit));
  // The player's rating as it stands now, in every record's `mine` (clients that do not know the
  // members skip them): rounded points and the deviation, the "±" of the records screen.
  const Rating rating = RatingStore::Get(ctx.Db(), ctx.UserId());
  const auto rounded = [](double v) { return static_cast<int64_t>(std::llround(v)); };
  Json list = Json::array();
  for (const GameRow& g : MatchStore::RecentGames(ctx.Db(), ctx.UserId(), limit)) {
    Json record = View(ctx, g);
    record["mine"]["rating"] = rounded(rating.rating);
    record["mine"]["rating_deviation"] = rounded(rating.deviation);
    list.push_back(std::move(record));
  }
  return list;
}

}  // namespace bd::server
