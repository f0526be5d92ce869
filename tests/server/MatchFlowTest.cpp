// Matching, wheels, scores, settlement, claims and the house rival.
#include <algorithm>
#include <latch>
#include <set>
#include <thread>
#include <tuple>

#include <map>

#include "ServerFixture.h"
#include "admin/ConsolePages.h"
#include "db/Database.h"
#include "http/ApiCode.h"
#include "support/PlayedGame.h"
#include "util/SeededRandom.h"

namespace bd::server::test {
namespace {

std::string Room(int id) { return "{\"id\":" + std::to_string(id) + ",\"title\":\"client copy\",\"fee_amount\":0}"; }

using bd::test::ScoreParams;

class MatchFlow : public ServerFixture {
 protected:
  // Room 2 waits long for a second player here, so two players always meet.
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    o["house_rules"] = {{"wait_seconds", 60}, {"result_wait_max_seconds", 0}, {"score_min", 100}, {"score_max", 100}};
    return o;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
  }

  // Each call gets its own time stamp so that no two of a test's requests share a signature.
  RawReply Call(ApiTestClient& c, const std::string& method, const std::string& path, const Params& p = {}) {
    c.timestampShift = -(++calls_);
    return c.Call(method, path, p);
  }
  nlohmann::json Begin(ApiTestClient& c, int room) {
    RawReply r = Call(c, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(room)}});
    EXPECT_EQ(r.Code(), 0) << r.body;
    if (r.Code() == 0) seeds_[Key(c, r.Data()["info"]["mine"]["game_id"])] = r.Data()["info"]["mine"]["seed"];
    return r.Data();
  }
  static std::string Key(const ApiTestClient& c, int gameId) { return c.udid + "/" + std::to_string(gameId); }
  int SeedOf(const ApiTestClient& c, int gameId) { return seeds_.at(Key(c, gameId)); }
  // "game/begin" with the wheel the match seed gives.
  RawReply GameBegin(ApiTestClient& c, int gameId) {
    return Call(c, "POST", "game/begin",
                {{"game_id", std::to_string(gameId)}, {"game_params", bd::test::WheelParams(SeedOf(c, gameId))}});
  }
  // An honest game of the match's seed, `every` steps or more between throws (0: no throw, no
  // score).
  const bd::test::PlayedGame& Played(const ApiTestClient& c, int gameId, int every) {
    const std::string key = std::to_string(SeedOf(c, gameId)) + "/" + std::to_string(every);
    auto it = played_.find(key);
    if (it == played_.end()) it = played_.emplace(key, bd::test::PlayGame(SeedOf(c, gameId), every)).first;
    return it->second;
  }
  // "game/end" with the game's log, reported as played plus `extra` knife points (a forger's
  // claim).
  RawReply SendEnd(ApiTestClient& c, int gameId, const bd::test::PlayedGame& g, int extra = 0) {
    const GameReplayResult& r = g.replay;
    return Call(c, "POST", "game/end",
                {{"game_id", std::to_string(gameId)},
                 {"score", std::to_string(r.score() + extra)},
                 {"score_params", ScoreParams(r.knife_score + extra, r.time_score, r.lives_score, r.combo_score)},
                 {"input_log", g.text}});
  }
  // Begins and ends the game with an honest log.
  RawReply End(ApiTestClient& c, int gameId, int every, int extra = 0) {
    GameBegin(c, gameId);
    return SendEnd(c, gameId, Played(c, gameId, every), extra);
  }
  int ScoreOf(const ApiTestClient& c, int gameId, int every) { return Played(c, gameId, every).replay.score(); }
  std::map<std::string, int> seeds_;
  std::map<std::string, bd::test::PlayedGame> played_;
  RawReply Claim(ApiTestClient& c, int gameId) { return Call(c, "POST", "game/claim", {{"game_id", std::to_string(gameId)}}); }
  int calls_ = 0;
};

TEST_F(MatchFlow, TwoPlayersInOneRoomShareOneSeedAndSeeEachOther) {
  ApiTestClient a = Client("dev-a");
  ApiTestClient b = Client("dev-b");
  const nlohmann::json la = a.LoginAsGuest();
  const nlohmann::json lb = b.LoginAsGuest();
  const nlohmann::json ba = Begin(a, 2);
  const nlohmann::json bb = Begin(b, 2);
  EXPECT_EQ(ba["info"]["mine"]["seed"], bb["info"]["mine"]["seed"]);
  EXPECT_EQ(ba["info"]["mine"]["status"], 1);
  EXPECT_EQ(ba["balance"]["chips"], 900);

  const int ga = ba["info"]["mine"]["game_id"];
  RawReply ra = Call(a, "POST", "game/match/end", {{"game_id", std::to_string(ga)}});
  ASSERT_EQ(ra.Code(), 0) << ra.body;
  EXPECT_EQ(ra.Data()["rival"]["name"], lb["name"]);
  EXPECT_EQ(bb["info"]["rival"]["name"], la["name"]);
  EXPECT_EQ(ra.Data()["room_params"]["id"], 2);
  EXPECT_EQ(ra.Data()["room_params"]["fee_amount"], 100);  // the server's terms, not the client's copy
}

TEST_F(MatchFlow, SamePlayerTwiceOpensTwoMatches) {
  ApiTestClient a = Client("dev-solo");
  a.LoginAsGuest();
  const nlohmann::json first = Begin(a, 2);
  const nlohmann::json second = Begin(a, 2);
  EXPECT_NE(first["info"]["mine"]["game_id"], second["info"]["mine"]["game_id"]);
  EXPECT_EQ(second["info"]["rival"]["name"], "");
}

TEST_F(MatchFlow, WheelIndicesAreCheckedAgainstTheSeed) {
  ApiTestClient a = Client("dev-wheel");
  a.LoginAsGuest();
  const nlohmann::json begun = Begin(a, 2);
  const int seed = begun["info"]["mine"]["seed"];
  const int game = begun["info"]["mine"]["game_id"];
  // The first stage's list lengths, as the shipped config gives them.
  const int programs = 5, layouts = 6;
  const int hard = bd::SeededDraw(0, programs, seed);
  const int knife = bd::SeededDraw(0, layouts, seed);
  RawReply good = Call(a, "POST", "game/begin",
                       {{"game_id", std::to_string(game)},
                        {"game_params", "{\"levelHardConfig\":" + std::to_string(hard) + ",\"levelKnifeConfig\":" +
                                            std::to_string(knife) + "}"}});
  ASSERT_EQ(good.Code(), 0) << good.body;
  EXPECT_EQ(good.Data()["mine"]["status"], 2);

  EXPECT_EQ(GameBegin(a, game).Code(), 2104) << "one seed, one game: no second begin";

  const nlohmann::json other = Begin(a, 2);
  const int seed2 = other["info"]["mine"]["seed"];
  const int game2 = other["info"]["mine"]["game_id"];
  RawReply bad = Call(a, "POST", "game/begin",
                      {{"game_id", std::to_string(game2)},
                       {"game_params", "{\"levelHardConfig\":" + std::to_string((bd::SeededDraw(0, programs, seed2) + 1) % programs) +
                                           ",\"levelKnifeConfig\":0}"}});
  EXPECT_EQ(bad.Code(), 2102) << bad.body;
  EXPECT_EQ(Call(a, "GET", "game/info", {{"game_id", std::to_string(game2)}}).Data()["mine"]["status"], 1);
  EXPECT_EQ(GameBegin(a, game2).Code(), 0) << "the right wheel is still taken";
}

// A refusal is a reply like any other: what the job did before it is undone (a read-committed
// job on a database server begins its transaction again), and a retry of the same request gets
// the same bytes, however much later (read committed and serializable operations alike).
TEST_F(MatchFlow, ARefusalIsUndoneStoredAndGivenAgainToARetry) {
  ApiTestClient a = Client("dev-refused");
  a.LoginAsGuest();
  const int game = Begin(a, 2)["info"]["mine"]["game_id"];
  Params wrongWheel = a.Common();
  wrongWheel.push_back({"game_id", std::to_string(game)});
  wrongWheel.push_back({"game_params", "{\"levelHardConfig\":99,\"levelKnifeConfig\":99}"});
  Params tooDear = a.Common();
  tooDear.push_back({"type", "1"});
  tooDear.push_back({"room_params", Room(4)});
  Params early = a.Common();
  early.push_back({"game_id", std::to_string(game)});
  for (const auto& [path, params, code] : {std::tuple{"game/begin", wrongWheel, 2102},
                                           std::tuple{"game/match/begin", tooDear, 2002},
                                           std::tuple{"game/claim", early, 2005}}) {
    SCOPED_TRACE(path);
    const RawReply first = a.Send("POST", path, params, &a.token);
    EXPECT_EQ(first.Code(), code) << first.body;
    Advance(1);  // a reply made again would carry another time
    EXPECT_EQ(a.Send("POST", path, params, &a.token).body, first.body);
  }
  EXPECT_EQ(a.Balance()["chips"], 900);
  EXPECT_EQ(Call(a, "GET", "game/info", {{"game_id", std::to_string(game)}}).Data()["mine"]["status"], 1);
  EXPECT_EQ(GameBegin(a, game).Code(), 0) << "the refused begin left the game as it was";
}

TEST_F(MatchFlow, ScoreIsStoredOnceAndMustAddUp) {
  ApiTestClient a = Client("dev-score");
  a.LoginAsGuest();
  const int game = Begin(a, 2)["info"]["mine"]["game_id"];
  ASSERT_EQ(GameBegin(a, game).Code(), 0);
  const bd::test::PlayedGame& played = Played(a, game, 23);
  RawReply wrongSum = Call(a, "POST", "game/end",
                           {{"game_id", std::to_string(game)}, {"score", "189"}, {"score_params", ScoreParams(120, 35, 20, 13)},
                            {"input_log", played.text}});
  EXPECT_EQ(wrongSum.Code(), 1003);
  RawReply first = SendEnd(a, game, played);
  ASSERT_EQ(first.Code(), 0) << first.body;
  EXPECT_EQ(first.Data()["mine"]["score"], played.replay.score());
  EXPECT_EQ(first.Data()["mine"]["status"], 4);  // rival still open
  EXPECT_EQ(SendEnd(a, game, played, 100).Code(), 2004);
  EXPECT_EQ(Call(a, "GET", "game/info", {{"game_id", std::to_string(game)}}).Data()["mine"]["score"], played.replay.score());
}

// Before game/match/end waits and game/end replays, the login token is read in one statement
// with the game the request names: a forged, missing or expired token is refused as every
// operation refuses it (before a bad game number), and a token reaches its own player's games
// only.
TEST_F(MatchFlow, TheTokenReadWithTheGameRefusesWhatEveryTokenCheckRefuses) {
  ApiTestClient a = Client("dev-tok-a");
  ApiTestClient b = Client("dev-tok-b");
  a.LoginAsGuest();
  b.LoginAsGuest();
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  ASSERT_EQ(GameBegin(a, ga).Code(), 0);
  const bd::test::PlayedGame& played = Played(a, ga, 23);
  const std::string forged(64, 'f');
  const std::string own = a.token;
  struct Case {
    const char* name;
    std::string token;
    int gameId;
    int code;
  };
  const std::vector<Case> cases = {
      {"forged", forged, ga, ApiCode::kInvalidToken},
      {"missing", "", ga, ApiCode::kInvalidToken},
      {"forged, bad game number", forged, 0, ApiCode::kInvalidToken},
      {"the rival's token for this game number", b.token, ga, ApiCode::kUnknownGame},
      {"own token, bad game number", own, 0, ApiCode::kBadParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestClient caller = a;
    caller.token = c.token;
    EXPECT_EQ(Call(caller, "POST", "game/match/end", {{"game_id", std::to_string(c.gameId)}}).Code(), c.code);
    const RawReply end = SendEnd(caller, c.gameId, played);
    EXPECT_EQ(end.Code(), c.code) << end.body;
  }
  // None of those touched the game: its own player ends it, replayed.
  RawReply mine = SendEnd(a, ga, played);
  ASSERT_EQ(mine.Code(), 0) << mine.body;
  EXPECT_EQ(mine.Data()["mine"]["score"], played.replay.score());
  EXPECT_EQ(Call(a, "POST", "game/match/end", {{"game_id", std::to_string(ga)}}).Code(), 0);

  Advance(30LL * 24 * 3600 + 1);
  EXPECT_EQ(Call(a, "POST", "game/match/end", {{"game_id", std::to_string(ga)}}).Code(), ApiCode::kInvalidToken);
  EXPECT_EQ(SendEnd(a, ga, played).Code(), ApiCode::kInvalidToken);
}

TEST_F(MatchFlow, WinnerIsPaidOnceHoweverOftenTheClaimIsRepeated) {
  ApiTestClient a = Client("dev-win");
  ApiTestClient b = Client("dev-lose");
  a.LoginAsGuest();
  b.LoginAsGuest();
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  const int gb = Begin(b, 2)["info"]["mine"]["game_id"];
  EXPECT_EQ(Claim(a, ga).Code(), 2005);  // nothing to claim yet
  ASSERT_EQ(End(a, ga, 23).Code(), 0);
  RawReply endB = End(b, gb, 0);
  ASSERT_EQ(endB.Code(), 0);
  EXPECT_EQ(endB.Data()["mine"]["status"], 5);
  EXPECT_EQ(endB.Data()["win"], -1);
  EXPECT_EQ(endB.Data()["rival"]["score"], ScoreOf(a, ga, 23));
  EXPECT_GT(ScoreOf(a, ga, 23), 0);

  for (int i = 0; i < 10; ++i) {
    RawReply c = Claim(a, ga);
    ASSERT_EQ(c.Code(), 0) << c.body;
    EXPECT_EQ(c.Data()["balance"]["chips"], 900 + 180);
    EXPECT_EQ(c.Data()["info"]["mine"]["status"], 6);
    EXPECT_EQ(c.Data()["info"]["win"], 1);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Claim(b, gb).Data()["balance"]["chips"], 900);
  EXPECT_EQ(a.Balance()["chips"], 1080);
}

TEST_F(MatchFlow, ConcurrentClaimsPayOnce) {
  ApiTestClient a = Client("dev-cc-a");
  ApiTestClient b = Client("dev-cc-b");
  a.LoginAsGuest();
  b.LoginAsGuest();
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  const int gb = Begin(b, 2)["info"]["mine"]["game_id"];
  End(a, ga, 23);
  End(b, gb, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient c = a;
      c.timestampShift = -1000 - i;
      c.Call("POST", "game/claim", {{"game_id", std::to_string(ga)}});
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(a.Balance()["chips"], 1080);
}

TEST_F(MatchFlow, TieGoesToTheScoreThatArrivedFirst) {
  ApiTestClient a = Client("dev-tie-a");
  ApiTestClient b = Client("dev-tie-b");
  a.LoginAsGuest();
  b.LoginAsGuest();
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  const int gb = Begin(b, 2)["info"]["mine"]["game_id"];
  ASSERT_EQ(End(b, gb, 23).Code(), 0);
  Advance(2);
  RawReply endA = End(a, ga, 23);
  EXPECT_EQ(endA.Data()["win"], -1);
  EXPECT_EQ(Call(b, "GET", "game/info", {{"game_id", std::to_string(gb)}}).Data()["win"], 1);
}

TEST_F(MatchFlow, FeesCannotOverdraw) {
  ApiTestClient a = Client("dev-broke");
  a.LoginAsGuest();
  RawReply tooDear = Call(a, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(4)}});
  EXPECT_EQ(tooDear.Code(), 2002);
  RawReply money = Call(a, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(5)}});
  EXPECT_EQ(money.Code(), 2002);
  EXPECT_EQ(Call(a, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(99)}}).Code(), 2001);

  // 1000 gold buys exactly ten entries of 100, even when all are asked for at once.
  std::atomic<int> ok{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient c = a;
      c.timestampShift = -2000 - i;
      const int code = c.Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(2)}}).Code();
      (code == 0 ? ok : refused)++;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 10);
  EXPECT_EQ(refused, 6);
  EXPECT_EQ(a.Balance()["chips"], 0);
}

TEST_F(MatchFlow, GiveUpForfeitsAndTheRivalWins) {
  ApiTestClient a = Client("dev-quit");
  ApiTestClient b = Client("dev-stay");
  a.LoginAsGuest();
  b.LoginAsGuest();
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  const int gb = Begin(b, 2)["info"]["mine"]["game_id"];
  RawReply quit = Call(a, "POST", "game/give_up", {{"game_id", std::to_string(ga)}});
  ASSERT_EQ(quit.Code(), 0) << quit.body;
  EXPECT_EQ(quit.Data()["mine"]["status"], 6);
  EXPECT_EQ(End(a, ga, 0, 999).Code(), 2007);
  RawReply endB = End(b, gb, 0);
  EXPECT_EQ(endB.Data()["mine"]["status"], 5);
  EXPECT_EQ(endB.Data()["win"], 1);
  EXPECT_EQ(Claim(b, gb).Data()["balance"]["chips"], 1080);
  EXPECT_EQ(Call(b, "POST", "game/give_up", {{"game_id", std::to_string(gb)}}).Code(), 2006);
}

TEST_F(MatchFlow, HistoryListsTheNewestTwentyFirst) {
  ApiTestClient a = Client("dev-hist");
  a.LoginAsGuest();
  for (int i = 0; i < 8; ++i) Begin(a, 2);
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error));
  {
    // Top up directly so the test can open more than ten matches.
    auto lock = db.Lock();
    db.Exec("UPDATE users SET chips = 100000");
  }
  for (int i = 0; i < 17; ++i) Begin(a, 2);
  RawReply h = Call(a, "GET", "game/history", {{"type", "1"}, {"limit", "20"}});
  ASSERT_EQ(h.Code(), 0);
  ASSERT_EQ(h.Data().size(), 20u);
  EXPECT_GT(h.Data()[0]["mine"]["game_id"], h.Data()[19]["mine"]["game_id"]);
  EXPECT_EQ(h.Data()[0]["mine"]["game_id"], 26);  // numbers count per player; 1 is kept for the tutorial
}

TEST_F(MatchFlow, TutorialRoomIsFreeAndIsGameOne) {
  ApiTestClient a = Client("dev-tut");
  a.LoginAsGuest();
  const nlohmann::json t = Begin(a, 1);
  EXPECT_EQ(t["info"]["mine"]["game_id"], 1);
  EXPECT_EQ(t["balance"]["chips"], 1000);
  EXPECT_NE(t["info"]["rival"]["name"], "");  // the house sits in at once
  EXPECT_EQ(Begin(a, 2)["info"]["mine"]["game_id"], 2);
}

class HouseRivalFlow : public MatchFlow {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = MatchFlow::Overrides();
    o["house_rules"]["wait_seconds"] = 1;
    o["house_rules"]["result_wait_max_seconds"] = 5;
    return o;
  }
};

TEST_F(HouseRivalFlow, NobodyJoinsSoTheHouseStepsInAfterTheWait) {
  ApiTestClient a = Client("dev-house");
  a.LoginAsGuest();
  const nlohmann::json begun = Begin(a, 2);
  EXPECT_EQ(begun["info"]["rival"]["name"], "");
  const int game = begun["info"]["mine"]["game_id"];
  // The match result waits for the room's wait to run out, then names the house rival.
  RawReply result = Call(a, "POST", "game/match/end", {{"game_id", std::to_string(game)}});
  ASSERT_EQ(result.Code(), 0) << result.body;
  EXPECT_NE(result.Data()["rival"]["name"], "");
  EXPECT_EQ(result.Data()["rival"]["score"], 0);  // hidden until our own score is in

  RawReply end = End(a, game, 23);
  EXPECT_GT(ScoreOf(a, game, 23), 100);
  EXPECT_EQ(end.Data()["mine"]["status"], 5);
  EXPECT_EQ(end.Data()["rival"]["score"], 100);
  EXPECT_EQ(end.Data()["win"], 1);

  // A later player cannot join that match any more.
  ApiTestClient b = Client("dev-late");
  b.LoginAsGuest();
  EXPECT_NE(Begin(b, 2)["info"]["mine"]["seed"], begun["info"]["mine"]["seed"]);
}

TEST_F(HouseRivalFlow, LosingToTheHouseIsWinZero) {
  ApiTestClient a = Client("dev-house-lose");
  a.LoginAsGuest();
  const int game = Begin(a, 2)["info"]["mine"]["game_id"];
  Advance(2);
  RawReply end = End(a, game, 0);
  EXPECT_EQ(end.Data()["mine"]["status"], 5);
  EXPECT_EQ(end.Data()["win"], 0);
  EXPECT_EQ(Claim(a, game).Data()["balance"]["chips"], 900);
}

// Rooms that give the house rival at once: the rival's score is drawn from the room's replayed
// scores before the match is written, and a bad room is still refused by the operation.
class ImmediateHouseFlow : public MatchFlow {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = MatchFlow::Overrides();
    o["house_rules"]["wait_seconds"] = 0;
    o["house_rules"]["score_min"] = 50;
    o["house_rules"]["score_max"] = 50;
    o["house_rules"]["min_recent_scores"] = 1;
    return o;
  }
};

TEST_F(ImmediateHouseFlow, TheHousePlaysAReplayedScoreOfTheRoom) {
  ApiTestClient first = Client("dev-first");
  first.LoginAsGuest();
  const nlohmann::json begun = Begin(first, 2);
  EXPECT_NE(begun["info"]["rival"]["name"], "") << "the house is named at once";
  const int firstGame = begun["info"]["mine"]["game_id"];
  RawReply firstEnd = End(first, firstGame, 23);
  ASSERT_EQ(firstEnd.Code(), 0) << firstEnd.body;
  EXPECT_EQ(firstEnd.Data()["rival"]["score"], 50) << "no replayed score yet: the room's range";
  std::set<int> replayed = {ScoreOf(first, firstGame, 23)};
  ASSERT_FALSE(replayed.count(50));

  // Each later player meets one of the scores replayed before it began, never the range.
  for (int i = 0; i < 3; ++i) {
    ApiTestClient later = Client("dev-later-" + std::to_string(i));
    later.LoginAsGuest();
    const int game = Begin(later, 2)["info"]["mine"]["game_id"];
    const std::set<int> before = replayed;
    RawReply end = End(later, game, 23);
    ASSERT_EQ(end.Code(), 0) << end.body;
    EXPECT_TRUE(before.count(end.Data()["rival"]["score"].get<int>())) << end.body;
    replayed.insert(ScoreOf(later, game, 23));
  }
}

// Each copy's prepare step draws a rival of its own before its job; only the first job's reply
// counts: every copy gets it, one game is opened and one fee taken.
TEST_F(ImmediateHouseFlow, CopiesOfOneBeginSentAtOnceGetOneRivalAndPayOneFee) {
  ApiTestClient a = Client("dev-copies");
  a.LoginAsGuest();
  const int64_t chips = a.Balance()["chips"];
  Params all = a.Common();
  all.push_back({"type", "1"});
  all.push_back({"room_params", Room(2)});
  constexpr int kCopies = 8;
  std::vector<RawReply> replies(kCopies);
  std::latch ready(kCopies);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCopies; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient c = a;
      ready.arrive_and_wait();
      replies[i] = c.Send("POST", "game/match/begin", all, &c.token);
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(replies[0].Code(), 0) << replies[0].body;
  for (const RawReply& r : replies) EXPECT_EQ(r.body, replies[0].body);
  EXPECT_EQ(a.Balance()["chips"], chips - 100);
  ApiTestClient fresh = Client("dev-copies-fresh");
  fresh.LoginAsGuest();
  EXPECT_EQ(Begin(a, 2)["info"]["mine"]["game_id"], Begin(fresh, 2)["info"]["mine"]["game_id"].get<int>() + 1)
      << "the copies opened one game";
}

TEST_F(ImmediateHouseFlow, ABadRoomIsRefusedAndOpensNothing) {
  ApiTestClient a = Client("dev-bad-room");
  a.LoginAsGuest();
  const nlohmann::json balance = a.Balance();
  const struct {
    std::string room;
    int code;
  } cases[] = {
      {"{\"id\":999}", ApiCode::kUnknownRoom},
      {"{\"title\":\"no id\"}", ApiCode::kBadParameter},
      {"{\"id\":\"2\"}", ApiCode::kBadParameter},
      {"not json", ApiCode::kBadParameter},
  };
  for (const auto& c : cases) {
    RawReply r = Call(a, "POST", "game/match/begin", {{"type", "1"}, {"room_params", c.room}});
    EXPECT_EQ(r.Code(), c.code) << c.room << ": " << r.body;
  }
  // Nothing was opened or charged: the next game is the number a new player's first gets.
  EXPECT_EQ(a.Balance(), balance);
  ApiTestClient fresh = Client("dev-good-room");
  fresh.LoginAsGuest();
  EXPECT_EQ(Begin(a, 2)["info"]["mine"]["game_id"], Begin(fresh, 2)["info"]["mine"]["game_id"]);
}

// In such a room the login token is read in one statement with the player's rating: a forged,
// missing or expired token is refused as every token check refuses it, and charges nothing.
TEST_F(ImmediateHouseFlow, TheTokenReadWithTheRatingRefusesWhatEveryTokenCheckRefuses) {
  ApiTestClient a = Client("dev-house-token");
  a.LoginAsGuest();
  const nlohmann::json balance = a.Balance();
  for (const std::string& token : {std::string(64, 'f'), std::string()}) {
    ApiTestClient caller = a;
    caller.token = token;
    const RawReply r = Call(caller, "POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}});
    EXPECT_EQ(r.Code(), ApiCode::kInvalidToken) << "token '" << token << "': " << r.body;
  }
  EXPECT_EQ(a.Balance(), balance);
  EXPECT_GT(Begin(a, 2)["info"]["mine"]["game_id"].get<int>(), 0) << "its own token begins";
  Advance(30LL * 24 * 3600 + 1);
  EXPECT_EQ(Call(a, "POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}}).Code(),
            ApiCode::kInvalidToken);
}


}  // namespace
}  // namespace bd::server::test

namespace bd::server::test {
namespace {

// Matching by rating: the band a waiting player accepts widens with the wait; settled duels move
// the ratings; the tutorial does not.
class RatedMatchFlow : public MatchFlow {
 protected:
  void SetRating(int64_t userId, int rating) {
    Database db;
    OpenScratchDatabase(db, "SELECT 1");
    auto lock = db.Lock();
    auto q = db.Prepare(
        "INSERT INTO ratings(user_id, rating, deviation, volatility, games, updated_at) VALUES(?1, ?2, 100000, 60000, 10, 0) "
        "ON CONFLICT(user_id) DO UPDATE SET rating = ?2");
    q->Bind(1, userId).Bind(2, static_cast<int64_t>(rating) * 1000).Run();
  }
  int64_t Rating(int64_t userId) {
    Database db;
    OpenScratchDatabase(db, "SELECT 1");
    auto lock = db.Lock();
    auto q = db.Prepare("SELECT rating FROM ratings WHERE user_id = ?1");
    q->Bind(1, userId);
    return q->Step() ? q->Int(0) / 1000 : -1;
  }
};

TEST_F(RatedMatchFlow, APlayerFarAboveWaitsUntilTheBandHasWidened) {
  ApiTestClient novice = Client("dev-novice");
  ApiTestClient master = Client("dev-master");
  const int64_t noviceId = novice.LoginAsGuest()["user_id"];
  const int64_t masterId = master.LoginAsGuest()["user_id"];
  SetRating(noviceId, 1200);
  SetRating(masterId, 1700);  // 500 apart: the band starts at 150 and widens 25 a second
  FixClock(1800000000);
  const nlohmann::json first = Begin(novice, 2);
  const nlohmann::json early = Begin(master, 2);
  EXPECT_NE(early["info"]["mine"]["seed"], first["info"]["mine"]["seed"]) << "no match across 500 points at once";

  // A third player near the novice, a while later, joins the novice's match: it has waited
  // longest and is within the band.
  ApiTestClient peer = Client("dev-peer");
  SetRating(peer.LoginAsGuest()["user_id"], 1250);
  Advance(5);
  EXPECT_EQ(Begin(peer, 2)["info"]["mine"]["seed"], first["info"]["mine"]["seed"]);

  // The master's own match has waited 15 s when another novice comes: 150 + 25 * 15 = 525 covers
  // the 500 points now.
  ApiTestClient late = Client("dev-late");
  SetRating(late.LoginAsGuest()["user_id"], 1200);
  Advance(10);
  EXPECT_EQ(Begin(late, 2)["info"]["mine"]["seed"], early["info"]["mine"]["seed"]);
}

TEST_F(RatedMatchFlow, ASettledDuelMovesBothRatingsAndTheTutorialNone) {
  ApiTestClient a = Client("dev-ra");
  ApiTestClient b = Client("dev-rb");
  const int64_t aId = a.LoginAsGuest()["user_id"];
  const int64_t bId = b.LoginAsGuest()["user_id"];
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  const int gb = Begin(b, 2)["info"]["mine"]["game_id"];
  ASSERT_EQ(End(a, ga, 23).Code(), 0);
  ASSERT_EQ(End(b, gb, 0).Code(), 0);  // no throw: no score
  const nlohmann::json settled = Call(a, "GET", "game/info", {{"game_id", std::to_string(ga)}}).Data();
  ASSERT_EQ(settled["win"], 1) << settled;
  EXPECT_GT(Rating(aId), 1500);
  EXPECT_LT(Rating(bId), 1500);
  // Reads, repeated reads and claims of a settled match rate it no further.
  const int64_t ratedA = Rating(aId), ratedB = Rating(bId);
  for (int i = 0; i < 3; ++i) {
    Call(b, "GET", "game/info", {{"game_id", std::to_string(gb)}});
    Claim(a, ga);
  }
  EXPECT_EQ(Rating(aId), ratedA);
  EXPECT_EQ(Rating(bId), ratedB);

  ApiTestClient fresh = Client("dev-tutorial-rating");
  const int64_t freshId = fresh.LoginAsGuest()["user_id"];
  const int tutorial = Begin(fresh, 1)["info"]["mine"]["game_id"];
  ASSERT_EQ(End(fresh, tutorial, 23).Code(), 0);
  EXPECT_EQ(Rating(freshId), -1) << "the tutorial is never rated";
}

TEST_F(RatedMatchFlow, TheRecordsCarryThePlayersRatingAsItStandsNow) {
  ApiTestClient a = Client("dev-rec-a");
  ApiTestClient b = Client("dev-rec-b");
  const int64_t aId = a.LoginAsGuest()["user_id"];
  b.LoginAsGuest();
  const int ga = Begin(a, 2)["info"]["mine"]["game_id"];
  const nlohmann::json before = Call(a, "GET", "game/history", {{"type", "1"}, {"limit", "20"}}).Data();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0]["mine"]["rating"], 1500) << "an unrated player shows the starting rating";
  EXPECT_EQ(before[0]["mine"]["rating_deviation"], 350);
  const int gb = Begin(b, 2)["info"]["mine"]["game_id"];
  ASSERT_EQ(End(a, ga, 23).Code(), 0);
  ASSERT_EQ(End(b, gb, 0).Code(), 0);
  ASSERT_EQ(Call(a, "GET", "game/info", {{"game_id", std::to_string(ga)}}).Data()["win"], 1);
  // Every record shows the rating after the latest rated match, the newest and the older alike.
  Begin(a, 2);
  const nlohmann::json after = Call(a, "GET", "game/history", {{"type", "1"}, {"limit", "20"}}).Data();
  ASSERT_EQ(after.size(), 2u);
  for (const nlohmann::json& record : after) {
    // Rounded in the reply; the stored thousandths cut down here.
    EXPECT_NEAR(record["mine"]["rating"].get<double>(), static_cast<double>(Rating(aId)), 1.0) << record;
    EXPECT_GT(record["mine"]["rating"].get<int>(), 1500);
    EXPECT_LT(record["mine"]["rating_deviation"].get<int>(), 350) << "one result makes the estimate surer";
    EXPECT_GT(record["mine"]["rating_deviation"].get<int>(), 0);
  }
  const nlohmann::json loser = Call(b, "GET", "game/history", {{"type", "1"}, {"limit", "20"}}).Data();
  ASSERT_EQ(loser.size(), 1u);
  EXPECT_LT(loser[0]["mine"]["rating"].get<int>(), 1500);
}

}  // namespace
}  // namespace bd::server::test

// Three instances of the server on one database server, each answering real HTTP: what must hold
// across them holds in the database.
namespace bd::server::test {
namespace {

class SharedMatchFlow : public MatchFlow {
 protected:
  static constexpr int kInstances = 3;
  void SetUp() override {
    if (!OnServerDatabase()) GTEST_SKIP() << "instances share a database server only";
    MatchFlow::SetUp();
    for (int i = 1; i < kInstances; ++i) {
      auto another = std::make_unique<GameServer>();
      ASSERT_TRUE(another->Start(Options())) << another->LastError();
      others_.push_back(std::move(another));
    }
  }
  void TearDown() override {
    others_.clear();
    MatchFlow::TearDown();
  }
  int PortOf(int i) const { return i % kInstances == 0 ? Port() : others_[i % kInstances - 1]->Port(); }
  // Sends on instance `i`, and again (a new request) while the answer is "busy".
  RawReply CallOn(int i, ApiTestClient c, const std::string& method, const std::string& path, const Params& p,
                  int shift) {
    c.port = PortOf(i);
    RawReply r;
    // Each call carries its own sequence number, so a retry is a new request.
    c.timestampShift = shift;
    for (int attempt = 0; attempt < 20; ++attempt) {
      r = c.Call(method, path, p);
      if (r.Code() != ApiCode::kBusy) break;
    }
    return r;
  }
  // Every balance equals the sum of its ledger.
  void ExpectLedgerMatchesBalances() {
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    const ConsolePages::LedgerCheck check = ConsolePages::CheckLedger(db);
    EXPECT_GT(check.players, 0);
    EXPECT_EQ(check.mismatched, 0);
    EXPECT_EQ(check.balanceChips, check.ledgerChips);
    EXPECT_EQ(check.balanceCents, check.ledgerCents);
  }
  int64_t One(const char* sql) {
    Database db;
    std::string error;
    EXPECT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    auto q = db.Prepare(sql);
    return q->Step() ? q->Int(0) : -1;
  }
  // A whole match-begin request in room 2, to be sent as it is more than once.
  static Params BeginRequest(const ApiTestClient& c) {
    Params all = c.Common();
    all.push_back({"type", "1"});
    all.push_back({"room_params", Room(2)});
    return all;
  }
  // A match begin in `room` from each client, all sent at once, the i-th through instance i;
  // each its own request (time stamps `shift` - i).
  std::vector<RawReply> BeginsAtOnce(const std::vector<ApiTestClient>& clients, int room, int shift) {
    std::vector<RawReply> replies(clients.size());
    std::latch ready(static_cast<std::ptrdiff_t>(clients.size()));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients.size(); ++i) {
      threads.emplace_back([&, i] {
        const int n = static_cast<int>(i);
        ready.arrive_and_wait();
        replies[i] = CallOn(n, clients[i], "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(room)}},
                            shift - n);
      });
    }
    for (auto& t : threads) t.join();
    return replies;
  }
  std::vector<std::unique_ptr<GameServer>> others_;
};

TEST_F(SharedMatchFlow, FiftyBeginsOnThreeInstancesTakeExactlyTheThreeFeesTheBalanceCovers) {
  ApiTestClient a = Client("dev-shared-fees");
  a.LoginAsGuest();
  {
    // 300 gold, written to the ledger as well, so that the books still add up.
    Database db;
    OpenScratchDatabase(db,
                        "INSERT INTO ledger(user_id, kind, chips_delta, cents_delta, ref, created_at) "
                        "SELECT id, 'test_set', 300 - chips, 0, '', 0 FROM users; UPDATE users SET chips = 300");
  }
  std::vector<int> codes(50);
  std::vector<int64_t> left(50, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&, i] {
      const RawReply r = CallOn(i, a, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(2)}}, -3000 - i);
      codes[i] = r.Code();
      if (r.Code() == 0) left[i] = r.Data()["balance"]["chips"].get<int64_t>();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 3);
  // Each taker was told the balance its own fee left.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(std::vector<int64_t>(left.end() - 3, left.end()), (std::vector<int64_t>{0, 100, 200}));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), ApiCode::kInsufficientBalance), 47) << testing::PrintToString(codes);
  EXPECT_EQ(a.Balance()["chips"], 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM games"), 3);
  ExpectLedgerMatchesBalances();
}

TEST_F(SharedMatchFlow, TwentyClaimsOnThreeInstancesPayOnce) {
  ApiTestClient a = Client("dev-shared-claim-a");
  ApiTestClient b = Client("dev-shared-claim-b");
  a.LoginAsGuest();
  b.LoginAsGuest();
  a.port = PortOf(1);
  const nlohmann::json ba = Begin(a, 2);
  b.port = PortOf(2);
  const nlohmann::json bb = Begin(b, 2);
  // Opened on one instance, joined on another: one match, one seed.
  EXPECT_EQ(ba["info"]["mine"]["seed"], bb["info"]["mine"]["seed"]);
  const int ga = ba["info"]["mine"]["game_id"];
  const int gb = bb["info"]["mine"]["game_id"];
  a.port = PortOf(2);
  ASSERT_EQ(End(a, ga, 23).Code(), 0);
  b.port = PortOf(0);
  ASSERT_EQ(End(b, gb, 0).Code(), 0);
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&, i] {
      if (CallOn(i, a, "POST", "game/claim", {{"game_id", std::to_string(ga)}}, -4000 - i).Code() == 0) ++ok;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 20);  // every claim is answered; only one of them pays
  EXPECT_EQ(a.Balance()["chips"], 1080);
  EXPECT_EQ(One("SELECT COUNT(*) FROM ledger WHERE kind = 'match_reward'"), 1);
  ExpectLedgerMatchesBalances();
}

// A reply lost on its way is asked for again through another instance: the same request, byte
// for byte, gets the first reply and does nothing a second time.
TEST_F(SharedMatchFlow, ARetryThroughAnotherInstanceGetsTheStoredReply) {
  ApiTestClient a = Client("dev-shared-retry");
  a.LoginAsGuest();
  const Params all = BeginRequest(a);
  a.port = PortOf(0);
  const RawReply first = a.Send("POST", "game/match/begin", all, &a.token);
  ASSERT_EQ(first.Code(), 0) << first.body;
  a.port = PortOf(1);
  const RawReply again = a.Send("POST", "game/match/begin", all, &a.token);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(One("SELECT COUNT(*) FROM games"), 1);
  EXPECT_EQ(a.Balance()["chips"], 900);
}

// Copies of one request sent at once to all three instances: one runs, every copy gets its reply.
TEST_F(SharedMatchFlow, CopiesOfOneRequestOnThreeInstancesAtOnceRunOnce) {
  ApiTestClient a = Client("dev-shared-copies");
  a.LoginAsGuest();
  const Params all = BeginRequest(a);
  std::vector<RawReply> replies(12);
  std::vector<std::thread> threads;
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient c = a;
      c.port = PortOf(i);
      for (int attempt = 0; attempt < 20; ++attempt) {
        replies[i] = c.Send("POST", "game/match/begin", all, &c.token);
        if (replies[i].Code() != ApiCode::kBusy) break;
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(replies[0].Code(), 0) << replies[0].body;
  for (const RawReply& r : replies) EXPECT_EQ(r.body, replies[0].body);
  EXPECT_EQ(One("SELECT COUNT(*) FROM games"), 1);
  EXPECT_EQ(a.Balance()["chips"], 900);
  ExpectLedgerMatchesBalances();
}

// Copies of game/begin (each its own request) sent at once through three instances: one begins
// the game, every other is told it has begun; a second begin would let a player start again.
TEST_F(SharedMatchFlow, BeginsOfOneGameSentAtOnceOnThreeInstancesBeginItOnce) {
  constexpr int kGames = 6;
  constexpr int kCopies = 6;
  std::vector<ApiTestClient> players;
  std::vector<int> games;
  for (int i = 0; i < kGames; ++i) {
    players.push_back(Client("dev-begins-" + std::to_string(i)));
    players.back().LoginAsGuest();
    games.push_back(Begin(players.back(), 2)["info"]["mine"]["game_id"]);
  }
  std::vector<int> codes(kGames * kCopies);
  std::latch ready(static_cast<std::ptrdiff_t>(codes.size()));
  std::vector<std::thread> threads;
  for (int g = 0; g < kGames; ++g) {
    for (int copy = 0; copy < kCopies; ++copy) {
      threads.emplace_back([&, g, copy] {
        const Params p = {{"game_id", std::to_string(games[g])},
                          {"game_params", bd::test::WheelParams(SeedOf(players[g], games[g]))}};
        ready.arrive_and_wait();
        codes[g * kCopies + copy] = CallOn(copy, players[g], "POST", "game/begin", p, -7000 - copy).Code();
      });
    }
  }
  for (auto& t : threads) t.join();
  for (int g = 0; g < kGames; ++g) {
    const auto first = codes.begin() + g * kCopies;
    EXPECT_EQ(std::count(first, first + kCopies, 0), 1) << "game " << g << ": " << testing::PrintToString(codes);
    EXPECT_EQ(std::count(first, first + kCopies, ApiCode::kGameAlreadyBegun), kCopies - 1);
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM games WHERE status = 2 AND begun_at IS NOT NULL"), kGames);
}

// Both sides of several matches send their scores at once, each one three times over (three
// requests, one per instance): each score is taken once, each match is settled once with one
// winner, the ratings move once per match, and the winner is paid once.
TEST_F(SharedMatchFlow, ScoresOfBothSidesSentAtOnceOnThreeInstancesSettleEachMatchOnce) {
  constexpr int kPairs = 10;
  constexpr int kCopies = 3;
  std::vector<ApiTestClient> winners, losers;
  std::vector<int> winnerGames, loserGames;
  for (int i = 0; i < kPairs; ++i) {
    winners.push_back(Client("dev-ends-w" + std::to_string(i)));
    losers.push_back(Client("dev-ends-l" + std::to_string(i)));
    winners.back().LoginAsGuest();
    losers.back().LoginAsGuest();
    winners.back().port = PortOf(i);
    const nlohmann::json opened = Begin(winners.back(), 2);
    losers.back().port = PortOf(i + 1);
    const nlohmann::json joined = Begin(losers.back(), 2);
    ASSERT_EQ(opened["info"]["mine"]["seed"], joined["info"]["mine"]["seed"]);
    winnerGames.push_back(opened["info"]["mine"]["game_id"]);
    loserGames.push_back(joined["info"]["mine"]["game_id"]);
    ASSERT_EQ(GameBegin(winners.back(), winnerGames.back()).Code(), 0);
    ASSERT_EQ(GameBegin(losers.back(), loserGames.back()).Code(), 0);
    Played(winners.back(), winnerGames.back(), 23);
    Played(losers.back(), loserGames.back(), 0);
  }
  struct End {
    ApiTestClient client;
    int game;
    const bd::test::PlayedGame* played;
  };
  std::vector<End> ends;
  for (int i = 0; i < kPairs; ++i) {
    ends.push_back({winners[i], winnerGames[i], &Played(winners[i], winnerGames[i], 23)});
    ends.push_back({losers[i], loserGames[i], &Played(losers[i], loserGames[i], 0)});
  }
  std::vector<int> codes(ends.size() * kCopies);
  std::vector<std::thread> threads;
  // All sent together, so that the two sides of a match meet in the database.
  std::latch ready(static_cast<std::ptrdiff_t>(codes.size()));
  for (size_t e = 0; e < ends.size(); ++e) {
    for (int copy = 0; copy < kCopies; ++copy) {
      threads.emplace_back([&, e, copy] {
        const GameReplayResult& r = ends[e].played->replay;
        ready.arrive_and_wait();
        codes[e * kCopies + copy] =
            CallOn(static_cast<int>(e) + copy, ends[e].client, "POST", "game/end",
                   {{"game_id", std::to_string(ends[e].game)},
                    {"score", std::to_string(r.score())},
                    {"score_params", ScoreParams(r.knife_score, r.time_score, r.lives_score, r.combo_score)},
                    {"input_log", ends[e].played->text}},
                   -6000 - copy)
                .Code();
      });
    }
  }
  for (auto& t : threads) t.join();
  for (size_t e = 0; e < ends.size(); ++e) {
    const auto first = codes.begin() + static_cast<std::ptrdiff_t>(e * kCopies);
    EXPECT_EQ(std::count(first, first + kCopies, 0), 1) << "game " << e << ": " << testing::PrintToString(codes);
    EXPECT_EQ(std::count(first, first + kCopies, ApiCode::kScoreAlreadySubmitted), kCopies - 1);
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM games WHERE settled = 1 AND verified = 1 AND status = 5"), 2 * kPairs);
  EXPECT_EQ(One("SELECT COUNT(*) FROM games WHERE win = 1"), kPairs);
  EXPECT_EQ(One("SELECT COUNT(*) FROM games WHERE win = -1"), kPairs);
  EXPECT_EQ(One("SELECT COUNT(*) FROM (SELECT match_id FROM games GROUP BY match_id HAVING SUM(win) <> 0) x"), 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM ratings WHERE games <> 1"), 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM ratings"), 2 * kPairs);
  for (int i = 0; i < kPairs; ++i) {
    const RawReply info = Call(winners[i], "GET", "game/info", {{"game_id", std::to_string(winnerGames[i])}});
    EXPECT_EQ(info.Data()["win"], 1) << info.body;
    EXPECT_EQ(info.Data()["mine"]["score"], ScoreOf(winners[i], winnerGames[i], 23));
    ASSERT_EQ(Claim(winners[i], winnerGames[i]).Code(), 0);
    EXPECT_EQ(winners[i].Balance()["chips"], 1080);
    EXPECT_EQ(losers[i].Balance()["chips"], 900);
  }
  ExpectLedgerMatchesBalances();
}

// One player's begins sent at once through three instances in a room the house plays at once
// (no wait for a rival, so nothing else puts them in a row): each gets a game number of its own,
// the tutorial's number 1 once.
TEST_F(SharedMatchFlow, BeginsOfOnePlayerAtOnceEachGetAGameNumberOfTheirOwn) {
  constexpr int kBegins = 12;
  ApiTestClient a = Client("dev-shared-numbers");
  a.LoginAsGuest();
  const std::vector<RawReply> replies = BeginsAtOnce(std::vector<ApiTestClient>(kBegins, a), 1, -5200);
  std::set<int> numbers;
  for (const RawReply& r : replies) {
    ASSERT_EQ(r.Code(), 0) << r.body;
    numbers.insert(r.Data()["info"]["mine"]["game_id"].get<int>());
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kBegins));
  EXPECT_EQ(numbers.count(1), 1u);
  EXPECT_EQ(One("SELECT COUNT(DISTINCT game_no) FROM games"), kBegins);
}

// One player waits; nine more search at once through three instances. Exactly one of them
// takes the waiting seat, the other eight meet each other: no match ever holds a third player,
// and nobody is left waiting alone.
TEST_F(SharedMatchFlow, NinePlayersSearchingAtOnceTakeOneWaitingSeatOnce) {
  constexpr int kJoiners = 9;
  ApiTestClient opener = Client("dev-seat-opener");
  opener.LoginAsGuest();
  const nlohmann::json opened = Begin(opener, 2)["info"]["mine"];
  std::vector<ApiTestClient> joiners;
  for (int i = 0; i < kJoiners; ++i) {
    joiners.push_back(Client("dev-seat-" + std::to_string(i)));
    joiners.back().LoginAsGuest();
  }
  const std::vector<RawReply> replies = BeginsAtOnce(joiners, 2, -5100);
  int withOpener = 0;
  for (int i = 0; i < kJoiners; ++i) {
    ASSERT_EQ(replies[i].Code(), 0) << replies[i].body;
    if (replies[i].Data()["info"]["mine"]["seed"] == opened["seed"]) ++withOpener;
  }
  EXPECT_EQ(withOpener, 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM games"), kJoiners + 1);
  EXPECT_EQ(One("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM games GROUP BY match_id) x"), 2);
  EXPECT_EQ(One("SELECT COUNT(*) FROM matches"), (kJoiners + 1) / 2);
  EXPECT_EQ(One("SELECT COUNT(*) FROM matches WHERE open = 1"), 0);
}

TEST_F(SharedMatchFlow, FortyPlayersOnThreeInstancesAreAllMatchedInPairsOnOneSeedEach) {
  constexpr int kPlayers = 40;
  std::vector<nlohmann::json> begun(kPlayers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kPlayers; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient c = Client("dev-pair-" + std::to_string(i));
      c.port = PortOf(i);
      for (int attempt = 0; attempt < 20 && c.token.empty(); ++attempt) c.LoginAsGuest();
      RawReply r = CallOn(i, c, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(2)}}, -5000);
      if (r.Code() == 0) begun[i] = r.Data()["info"]["mine"]; else begun[i] = r.body;
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kPlayers; ++i) ASSERT_TRUE(begun[i].is_object()) << "player " << i << ": " << begun[i];

  // Every match holds two players, and both were handed its one seed.
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
  auto lock = db.Lock();
  auto q = db.Prepare(
      "SELECT g.match_id, d.udid, g.game_no, m.seed, m.open FROM games g JOIN guest_devices d ON d.user_id = g.user_id "
      "JOIN matches m ON m.id = g.match_id ORDER BY g.match_id, d.udid");
  std::map<int64_t, std::vector<std::string>> players;
  while (q->Step()) {
    const std::string udid = q->Text(1);
    const int i = std::stoi(udid.substr(std::string("dev-pair-").size()));
    EXPECT_EQ(begun[i]["game_id"], q->Int(2));
    EXPECT_EQ(begun[i]["seed"], q->Int(3)) << udid;
    EXPECT_EQ(q->Int(4), 0) << "match " << q->Int(0) << " is still open";
    players[q->Int(0)].push_back(udid);
  }
  EXPECT_EQ(players.size(), static_cast<size_t>(kPlayers / 2));
  for (const auto& [match, list] : players) {
    EXPECT_EQ(list.size(), 2u) << "match " << match;
  }
}

}  // namespace
}  // namespace bd::server::test
