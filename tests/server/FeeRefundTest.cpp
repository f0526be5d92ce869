// Fees of games that were never started come back once; the tutorial's reward is paid once.
#include <chrono>
#include <thread>

#include <map>

#include "ServerFixture.h"
#include "support/PlayedGame.h"

namespace bd::server::test {
namespace {

std::string Room(int id) { return "{\"id\":" + std::to_string(id) + "}"; }

constexpr int kDeadline = 180;

class FeeRefunds : public ServerFixture {
 protected:
  // Room 2 waits long for a second player, so two players always meet; the house scores 100
  // (its room's range, never a sample of the players' scores).
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    o["house_rules"] = {{"wait_seconds", 60},        {"result_wait_max_seconds", 0}, {"score_min", 100},
                        {"score_max", 100},          {"begin_deadline_seconds", kDeadline},
                        {"min_recent_scores", 1000000}};
    o["server"]["sweep_interval_seconds"] = SweepSeconds();
    return o;
  }
  virtual int SweepSeconds() const { return 3600; }
  void SetUp() override {
    ServerFixture::SetUp();
    FixClock(1700000000);
    ASSERT_TRUE(StartServer());
  }
  RawReply Call(ApiTestClient& c, const std::string& method, const std::string& path, const Params& p = {}) {
    c.timestampShift = -(++calls_);
    return c.Call(method, path, p);
  }
  int Begin(ApiTestClient& c, int room) {
    RawReply r = Call(c, "POST", "game/match/begin", {{"type", "1"}, {"room_params", Room(room)}});
    EXPECT_EQ(r.Code(), 0) << r.body;
    const int game = r.Data()["info"]["mine"]["game_id"];
    seeds_[c.udid + "/" + std::to_string(game)] = r.Data()["info"]["mine"]["seed"];
    return game;
  }
  int SeedOf(const ApiTestClient& c, int game) const { return seeds_.at(c.udid + "/" + std::to_string(game)); }
  RawReply Start(ApiTestClient& c, int game) {
    return Call(c, "POST", "game/begin",
                {{"game_id", std::to_string(game)}, {"game_params", bd::test::WheelParams(SeedOf(c, game))}});
  }
  // Plays the game honestly (a throw every 23 steps) and sends its log; begins it first if needed.
  RawReply End(ApiTestClient& c, int game) {
    RawReply begun = Start(c, game);
    EXPECT_TRUE(begun.Code() == 0 || begun.Code() == 2104) << begun.body;
    const bd::test::PlayedGame played = bd::test::PlayGame(SeedOf(c, game), 23);
    const GameReplayResult& r = played.replay;
    return Call(c, "POST", "game/end",
                {{"game_id", std::to_string(game)}, {"score", std::to_string(r.score())},
                 {"score_params", bd::test::ScoreParams(r)}, {"input_log", played.text}});
  }
  RawReply Info(ApiTestClient& c, int game) { return Call(c, "GET", "game/info", {{"game_id", std::to_string(game)}}); }
  RawReply Claim(ApiTestClient& c, int game) { return Call(c, "POST", "game/claim", {{"game_id", std::to_string(game)}}); }
  int64_t Chips(ApiTestClient& c) { return c.Balance()["chips"].get<int64_t>(); }
  int calls_ = 0;
  std::map<std::string, int> seeds_;
};

// The late side never starts its game: its fee comes back once, and the rival who played is
// settled against the house, not paid by the side that never played.
TEST_F(FeeRefunds, AnUnstartedSideIsRefundedOnceAndItsRivalMeetsTheHouse) {
  ApiTestClient late = Client("dev-late");
  ApiTestClient rival = Client("dev-rival");
  late.LoginAsGuest();
  rival.LoginAsGuest();
  const int lateGame = Begin(late, 2);
  const int rivalGame = Begin(rival, 2);
  EXPECT_EQ(Chips(late), 900);
  ASSERT_EQ(Start(rival, rivalGame).Code(), 0);
  ASSERT_EQ(End(rival, rivalGame).Code(), 0);
  EXPECT_EQ(Info(rival, rivalGame).Data()["mine"]["status"], 4);  // waiting for the late side

  Advance(kDeadline - 1);
  EXPECT_EQ(Info(late, lateGame).Data()["mine"]["status"], 1);  // not yet
  EXPECT_EQ(Chips(late), 900);
  Advance(1);
  const RawReply settled = Info(rival, rivalGame);
  EXPECT_EQ(settled.Data()["mine"]["status"], 5) << settled.body;
  EXPECT_EQ(settled.Data()["win"], 1);  // an honest game beats the house's 100
  EXPECT_EQ(Chips(late), 1000);

  // Once only: more reads, a late game begin, a give-up or a claim change nothing.
  const RawReply lateInfo = Info(late, lateGame);
  EXPECT_EQ(lateInfo.Data()["mine"]["status"], 6);
  EXPECT_EQ(lateInfo.Data()["win"], 0);
  EXPECT_EQ(Start(late, lateGame).Code(), 2007);
  Call(late, "POST", "game/give_up", {{"game_id", std::to_string(lateGame)}});
  Claim(late, lateGame);
  Advance(kDeadline);
  Info(late, lateGame);
  EXPECT_EQ(Chips(late), 1000);

  // The rival is paid the room's reward (fee 100, reward 180 by default) for beating the house.
  const int64_t before = Chips(rival);
  Claim(rival, rivalGame);
  EXPECT_GT(Chips(rival), before);
}

// Both sides never start: both fees come back and nobody is paid.
TEST_F(FeeRefunds, TwoUnstartedSidesAreBothRefunded) {
  ApiTestClient a = Client("dev-a");
  ApiTestClient b = Client("dev-b");
  a.LoginAsGuest();
  b.LoginAsGuest();
  const int ga = Begin(a, 2);
  const int gb = Begin(b, 2);
  Advance(kDeadline);
  EXPECT_EQ(Info(a, ga).Data()["win"], 0);
  EXPECT_EQ(Info(b, gb).Data()["win"], 0);
  Claim(a, ga);
  Claim(b, gb);
  EXPECT_EQ(Chips(a), 1000);
  EXPECT_EQ(Chips(b), 1000);
}

// A started game is never refunded: the fee of a game that was played is kept.
TEST_F(FeeRefunds, StartedOrGivenUpGamesKeepTheirFee) {
  ApiTestClient a = Client("dev-started");
  a.LoginAsGuest();
  const int started = Begin(a, 2);
  ASSERT_EQ(Start(a, started).Code(), 0);
  const int givenUp = Begin(a, 2);
  ASSERT_EQ(Call(a, "POST", "game/give_up", {{"game_id", std::to_string(givenUp)}}).Code(), 0);
  Advance(kDeadline + 1);
  Info(a, started);
  Info(a, givenUp);
  EXPECT_EQ(Chips(a), 800);
}

// Money fees come back in money, to the cent.
TEST_F(FeeRefunds, MoneyFeesComeBackInMoney) {
  ApiTestClient a = Client("dev-money");
  a.LoginAsGuest();
  {
    Database db;
    OpenScratchDatabase(db, "UPDATE users SET money_cents = 250");
  }
  const int game = Begin(a, 5);  // a $2 room
  EXPECT_DOUBLE_EQ(a.Balance()["money"].get<double>(), 0.5);
  Advance(kDeadline);
  Info(a, game);
  EXPECT_DOUBLE_EQ(a.Balance()["money"].get<double>(), 2.5);
  EXPECT_EQ(Chips(a), 1000);
}

// The tutorial room pays its reward for the first won tutorial match of an account only.
TEST_F(FeeRefunds, TutorialRewardIsPaidOncePerAccount) {
  ApiTestClient a = Client("dev-tutorial");
  a.LoginAsGuest();
  std::vector<int64_t> balances;
  for (int i = 0; i < 5; ++i) {
    const int game = Begin(a, 1);
    ASSERT_EQ(End(a, game).Data()["win"], 1);  // the tutorial house scores at most 60
    balances.push_back(Claim(a, game).Data()["balance"]["chips"].get<int64_t>());
  }
  EXPECT_EQ(balances[0], 1100);
  for (int64_t b : balances) EXPECT_EQ(b, 1100);
  // Another account gets its own once.
  ApiTestClient b = Client("dev-tutorial-2");
  b.LoginAsGuest();
  const int game = Begin(b, 1);
  const RawReply ended = End(b, game);
  ASSERT_EQ(ended.Data()["win"], 1) << ended.body;
  EXPECT_EQ(Claim(b, game).Data()["balance"]["chips"], 1100);
}

// Nobody needs to look at the match again: the timer sweeps games past the deadline.
class FeeRefundSweep : public FeeRefunds {
 protected:
  int SweepSeconds() const override { return 1; }
};

TEST_F(FeeRefundSweep, TheTimerRefundsWithoutAnyRequestForTheMatch) {
  ApiTestClient a = Client("dev-sweep");
  a.LoginAsGuest();
  Begin(a, 2);
  Advance(kDeadline);
  // The sweep runs once a second; give it a generous while.
  int64_t chips = 0;
  for (int i = 0; i < 100 && (chips = Chips(a)) != 1000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(chips, 1000);
}

}  // namespace
}  // namespace bd::server::test
