// The server settles on its own replay of every match game: forged scores, missing begins,
// impossible logs, and replays that crash or are still to be done.
#include <chrono>
#include <thread>

#include "ServerFixture.h"
#include "db/Database.h"
#include "matches/MatchStore.h"
#include "support/PlayedGame.h"
#include "util/SeededRandom.h"

namespace bd::server::test {
namespace {

using bd::test::ScoreParams;

// Against the house, whose score is always 100.
class ReplayFlow : public ServerFixture {
 protected:
  // The house_rules object is replaced whole, while replay gets one key changed, so whatever else
  // the fixture set there stays in force.
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    // With score_min equal to score_max only one house score can be drawn. The one-second wait is
    // what Advance(2) in NewMatch steps past.
    o["house_rules"] = {{"wait_seconds", 1}, {"result_wait_max_seconds", 0}, {"score_min", 100}, {"score_max", 100},
                        {"min_recent_scores", 1000}};
    // Short enough that the Advance(120) in the retry test lies far beyond it.
    o["replay"]["retry_seconds"] = 1;
    return o;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
    player_ = std::make_unique<ApiTestClient>(Client("dev-replay"));
    player_->LoginAsGuest();
  }
  // The same database under a server whose workers are `worker` (empty: this test binary).
  void Restart(const std::string& worker) {
    // The worker path has to be in place before StartServer. Logging in again under the same
    // device name leads back to the same guest, so a game begun before the restart can still be
    // asked about after it.
    StopServer();
    replayWorker_ = worker;
    ASSERT_TRUE(StartServer());
    player_ = std::make_unique<ApiTestClient>(Client("dev-replay"));
    player_->LoginAsGuest();
  }
  RawReply Call(const std::string& method, const std::string& path, const Params& p = {}) {
    // The server answers a repeated signature with its first reply and does not run the request
    // again. Moving the time stamp back one more second per call (-1, -2, -3...) gives otherwise
    // equal requests different signatures; without it a second game/begin would get the first
    // one's code 0 instead of 2104. Even the 600 polls below shift it by minutes only, well inside
    // the accepted window of 14 hours.
    player_->timestampShift = -(++calls_);
    return player_->Call(method, path, p);
  }
  // A match against the house: its game number and seed.
  std::pair<int, int> NewMatch() {
    RawReply r = Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}});
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(r.Code(), 0) << r.body;
    Advance(2);
    return {r.Data()["info"]["mine"]["game_id"], r.Data()["info"]["mine"]["seed"]};
  }
  RawReply GameBegin(int game, int seed) {
    return Call("POST", "game/begin", {{"game_id", std::to_string(game)}, {"game_params", bd::test::WheelParams(seed)}});
  }
  // Score, parts and log go out exactly as given, so that a test can make them disagree.
  RawReply GameEnd(int game, int score, const std::string& parts, const std::string& log) {
    return Call("POST", "game/end",
                {{"game_id", std::to_string(game)}, {"score", std::to_string(score)}, {"score_params", parts},
                 {"input_log", log}});
  }
  // All three values come from one local replay, so they agree with each other and with what the
  // server should find.
  RawReply Honest(int game, const bd::test::PlayedGame& g) {
    const auto& r = g.replay;
    return GameEnd(game, r.score(), ScoreParams(r), g.text);
  }
  // One column of the game's row.
  int64_t Column(int game, const char* column) {
    // Reads past the API through a connection of its own. A column name cannot be bound as a
    // parameter, so it is joined into the SQL: pass literals only. -1 stands for NULL and -2 for
    // no such row, which keeps both apart from a stored 0.
    Database db;
    std::string error;
    EXPECT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    auto q = db.Prepare((std::string("SELECT COALESCE(") + column + ", -1) FROM games WHERE game_no = ?1").c_str());
    q->Bind(1, game);
    return q->Step() ? q->Int(0) : -2;
  }

  std::unique_ptr<ApiTestClient> player_;
  // Not reset by Restart, so the time stamps go on differing for the same player.
  int calls_ = 0;
};

TEST_F(ReplayFlow, AnHonestGameSettlesOnItsReplay) {
  auto [game, seed] = NewMatch();
  bd::test::PlayedGame played = bd::test::PlayGame(seed, 23);
  ASSERT_TRUE(played.replay.ok) << played.replay.error;
  // A precondition of the win expected below: the local score has to exceed the house's fixed 100.
  ASSERT_GT(played.replay.score(), 100) << "a game that beats the house";
  ASSERT_EQ(GameBegin(game, seed).Code(), 0);
  RawReply end = Honest(game, played);
  ASSERT_EQ(end.Code(), 0) << end.body;
  EXPECT_EQ(end.Data()["mine"]["score"], played.score);
  EXPECT_EQ(end.Data()["mine"]["status"], 5);
  EXPECT_EQ(end.Data()["win"], 1);
  EXPECT_EQ(Column(game, "verified"), 1);
  EXPECT_EQ(Column(game, "score_mismatch"), 0);
}

TEST_F(ReplayFlow, WorkersStartedWithTheServerReplayTheFirstGames) {
  // SetUp has already started a server with the default settings; it must go before one with other
  // worker settings can take its place.
  StopServer();
  ASSERT_TRUE(StartServer({{"replay", {{"workers", 2}, {"start_workers", 2}}}}));
  player_ = std::make_unique<ApiTestClient>(Client("dev-replay"));
  player_->LoginAsGuest();
  // Each is counted once started; the guard only keeps a broken build from hanging the test.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (server_->ReplayStats().spawns < 2 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  ASSERT_EQ(server_->ReplayStats().spawns, 2);
  for (int i = 0; i < 2; ++i) {
    auto [game, seed] = NewMatch();
    bd::test::PlayedGame played = bd::test::PlayGame(seed, 23);
    ASSERT_EQ(GameBegin(game, seed).Code(), 0);
    RawReply end = Honest(game, played);
    ASSERT_EQ(end.Code(), 0) << end.body;
    EXPECT_EQ(end.Data()["mine"]["score"], played.score);
    EXPECT_EQ(Column(game, "verified"), 1);
  }
  const ReplayPool::Stats stats = server_->ReplayStats();
  EXPECT_EQ(stats.replays, 2);
  // Still 2 after two replays: a third spawn would mean that a game had a worker started for it on
  // demand.
  EXPECT_EQ(stats.spawns, 2) << "the games took the workers started ahead";
}

TEST_F(ReplayFlow, AForgedScoreIsSettledOnTheReplayAndMarked) {
  auto [game, seed] = NewMatch();
  // No throw at all, claimed as 999,000 with parts that add up: the attack of the old server.
  bd::test::PlayedGame idle = bd::test::PlayGame(seed, 0);
  ASSERT_EQ(GameBegin(game, seed).Code(), 0);
  // 998000 + 270 + 500 + 230 = 999000, so the parts give no ground for refusal and only the replay
  // of the log can show the real score.
  RawReply end = GameEnd(game, 999000, ScoreParams(998000, 270, 500, 230), idle.text);
  ASSERT_EQ(end.Code(), 0) << end.body;
  EXPECT_EQ(end.Data()["mine"]["score"], 0);
  EXPECT_EQ(end.Data()["win"], 0) << "the house's 100 beats the replayed 0";
  EXPECT_EQ(Column(game, "reported_score"), 999000);
  EXPECT_EQ(Column(game, "score"), 0);
  EXPECT_EQ(Column(game, "score_mismatch"), 1);
  // The guest starts with 1000 chips and the begin took a fee of 100; claiming a lost game adds
  // nothing.
  EXPECT_EQ(Call("POST", "game/claim", {{"game_id", std::to_string(game)}}).Data()["balance"]["chips"], 900);
}

TEST_F(ReplayFlow, RefusalsHaveTheirOwnCodes) {
  auto [game, seed] = NewMatch();
  bd::test::PlayedGame played = bd::test::PlayGame(seed, 23);
  const auto& r = played.replay;
  const std::string parts = ScoreParams(r);
  EXPECT_EQ(Honest(game, played).Code(), 2101) << "game/end without game/begin";
  ASSERT_EQ(GameBegin(game, seed).Code(), 0);
  EXPECT_EQ(GameBegin(game, seed).Code(), 2104) << "a second begin of one game";

  InputLog early = played.log;
  // One step after the first throw, in second place, so the list stays in order and only the
  // timing is wrong.
  early.throws.insert(early.throws.begin() + 1, early.throws[0] + 1);  // the knife is still flying
  InputLog extra = played.log;
  // The end moves with the added throw, which then falls on the last step and not beyond it.
  extra.endStep += 900;
  extra.throws.push_back(extra.endStep);
  // The first two are edited copies of a good log; the rest are written by hand, since they need
  // not be anything the encoder would produce.
  const std::string impossible[] = {EncodeInputLog(early), EncodeInputLog(extra), "v1;e=;t=", "v9;e=1;t=",
                                    "v1;e=5400;t=3;h=10+5"};
  for (const std::string& log : impossible) {
    // Score and parts are the honest ones, so the log alone accounts for the refusal.
    RawReply refused = GameEnd(game, r.score(), parts, log);
    EXPECT_EQ(refused.Code(), 2103) << log << ": " << refused.body;
  }
  // Sent through Call, because GameEnd always includes an input_log.
  RawReply noLog = Call("POST", "game/end", {{"game_id", std::to_string(game)}, {"score", "0"}, {"score_params", ScoreParams(0, 0, 0, 0)}});
  EXPECT_EQ(noLog.Code(), 2103);
  // Refusals store nothing: the honest end still counts.
  RawReply end = Honest(game, played);
  ASSERT_EQ(end.Code(), 0) << end.body;
  EXPECT_EQ(end.Data()["mine"]["score"], r.score());
}

TEST_F(ReplayFlow, AReplayThatCannotRunLeavesTheGameUnverifiedUntilARetryWorks) {
  // Workers that die at once: the game is taken but neither settled nor paid.
  Restart("/bin/false");
  auto [game, seed] = NewMatch();
  bd::test::PlayedGame played = bd::test::PlayGame(seed, 23);
  ASSERT_EQ(GameBegin(game, seed).Code(), 0);
  RawReply end = Honest(game, played);
  ASSERT_EQ(end.Code(), 0) << end.body;
  EXPECT_EQ(end.Data()["mine"]["status"], 4);
  EXPECT_EQ(end.Data()["win"], 0);
  EXPECT_EQ(Call("POST", "game/claim", {{"game_id", std::to_string(game)}}).Code(), 2005);
  EXPECT_EQ(Column(game, "verified"), 0);
  // -1 is Column's NULL: no score is stored, not even the reported one, until a replay has run.
  EXPECT_EQ(Column(game, "score"), -1);
  {
    // Nor does it feed the house's sample.
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    EXPECT_TRUE(MatchStore::RecentRatedScores(db, 2, 50).empty());
  }
  // Past the score deadline it still waits: it was sent in time.
  Advance(1000);
  EXPECT_EQ(Call("GET", "game/info", {{"game_id", std::to_string(game)}}).Data()["mine"]["status"], 4);

  // A server whose workers run picks it up by itself.
  Restart("");
  // Moves the server's clock past the retry time; the replay itself still takes real time, so the
  // loop below polls for up to 600 times 100 ms, about a minute.
  Advance(120);
  int status = 0;
  for (int i = 0; i < 600 && status != 5; ++i) {
    status = Call("GET", "game/info", {{"game_id", std::to_string(game)}}).Data()["mine"]["status"];
    if (status != 5) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(status, 5);
  RawReply info = Call("GET", "game/info", {{"game_id", std::to_string(game)}});
  EXPECT_EQ(info.Data()["mine"]["score"], played.replay.score());
  EXPECT_EQ(info.Data()["win"], 1);
  EXPECT_EQ(Column(game, "verified"), 1);
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
  auto lock = db.Lock();
  const std::vector<MatchStore::RatedScore> recent = MatchStore::RecentRatedScores(db, 2, 50);
  // The sample was empty while the game was unverified; now it holds this game once, with the
  // replayed score.
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent.front().score, played.replay.score());
}

}  // namespace
}  // namespace bd::server::test
