// Replies are taken for the match and game they were sent for: a reply that comes after its
// match moved on (a later step acknowledged, another match begun) is dropped whole.
#include "CompetitionFixture.h"

namespace bd::test {
namespace {

class StaleReplyTest : public CompetitionFixture {
 protected:
  void SetUp() override {
    CompetitionFixture::SetUp();
    SetConfig(DefaultConfig());
    Login(1000, 0);
    room2 = RoomJson(2, "chips", 100, {180}, 0, 10, "Bronze Arena");
    LoadHome();
  }
  void MatchBeginAnswers(int gameId) {
    Reply("game/match/begin",
          Json{{"info", MatchJson(gameId, 1, 0, room2)}, {"balance", {{"money", 0}, {"chips", 900}}}});
    Reply("game/match/end", MatchJson(gameId, 1, 0, room2, 0, 0, "Zed", 3));
  }
  int Status() {
    const auto& m = api->PlayerData().MatchInfoData();
    return m && m->mine ? m->mine->status : -1;
  }
  bool Idle() { return engine::HttpClient::Find()->Pending() == 0; }

  Json room2;
};

TEST_F(StaleReplyTest, AMatchResultThatComesAfterTheGameIsDroppedAndTheNextMatchingAsksAnew) {
  MatchBeginAnswers(60);
  Reply("game/begin", MatchJson(60, 2, 0, room2));
  Reply("game/end", MatchJson(60, 4, 0, room2, 300));
  Hold("game/match/end");
  InFrame([this] { api->RequestMatchBegin(2, room2.dump()); });
  ASSERT_TRUE(RunUntil([this] { return api->Game_State() == GameState::MatchBegin; }));
  ASSERT_TRUE(AwaitServer("game/match/end", 1));

  // The game is played and scored while the rival's answer is still on its way.
  InFrame([this] { api->PostGameBegin(); });
  ASSERT_TRUE(RunUntil([this] { return Requests("game/begin").size() == 1 && api->Game_State() == GameState::Init; }));
  InFrame([this] { api->PostGameEnd(300, R"({"knifeScore":300,"timeScore":0,"liveScore":0,"comboScore":0})"); });
  ASSERT_TRUE(RunUntil([this] { return Status() == 4; }));

  Release("game/match/end");
  ASSERT_TRUE(RunUntil([this] { return Idle(); }));
  Settle();
  EXPECT_EQ(api->Game_State(), GameState::Init) << "the old match is not taken for the next one";
  EXPECT_EQ(Status(), 4) << "the score's answer stands";
  EXPECT_TRUE(logs.Contains("stale reply dropped: game/match/end"));

  // The next matching begins a match of its own instead of replaying game 60.
  MatchBeginAnswers(61);
  InFrame([this] { Panel<MatchingUI>()->OpenUI(2); });
  ASSERT_TRUE(RunUntil([this] { return ActiveScene() == "GameScene"; }, 900));
  EXPECT_EQ(Requests("game/match/begin").size(), 2u);
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 61);
}

TEST_F(StaleReplyTest, AScoreReplyForAnEarlierGameDoesNotOverwriteTheMatchThatFollowed) {
  api->PlayerData().SetMatchInfoData(std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(60, 2, 0, room2))));
  Reply("game/end", MatchJson(60, 4, 0, room2, 300));
  Hold("game/end");
  InFrame([this] { api->PostGameEnd(300, R"({"knifeScore":300,"timeScore":0,"liveScore":0,"comboScore":0})"); });
  ASSERT_TRUE(AwaitServer("game/end", 1));

  MatchBeginAnswers(61);
  InFrame([this] { api->RequestMatchBegin(2, room2.dump()); });
  ASSERT_TRUE(RunUntil([this] { return api->Game_State() == GameState::MatchEnd; }));
  ASSERT_EQ(api->PlayerData().CurrentGameID(), 61);

  Release("game/end");
  ASSERT_TRUE(RunUntil([this] { return Idle(); }));
  Settle();
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 61);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(api->Game_State(), GameState::MatchEnd) << "game 61 is still to be played";
  EXPECT_TRUE(logs.Contains("stale reply dropped: game/end"));
}

// (A score waits for its game's start to be answered, so only a new match can come between.)
TEST_F(StaleReplyTest, AGameBeginReplyAfterANewMatchLeavesThatMatchAlone) {
  api->PlayerData().SetMatchInfoData(std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(60, 1, 0, room2))));
  api->SetGame_State(GameState::MatchEnd);
  Hold("game/begin");
  InFrame([this] { api->PostGameBegin(); });
  ASSERT_TRUE(AwaitServer("game/begin", 1));
  // A new match begins before the old game's start is acknowledged.
  MatchBeginAnswers(61);
  InFrame([this] { api->RequestMatchBegin(2, room2.dump()); });
  ASSERT_TRUE(RunUntil([this] { return api->PlayerData().CurrentGameID() == 61; }));
  ASSERT_TRUE(RunUntil([this] { return api->Game_State() == GameState::MatchEnd; }));

  Release("game/begin");
  ASSERT_TRUE(RunUntil([this] { return Idle(); }));
  Settle();
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 61);
  EXPECT_EQ(api->Game_State(), GameState::MatchEnd) << "game 60's start does not reset game 61";
  EXPECT_TRUE(logs.Contains("stale reply dropped: game/begin"));
}

}  // namespace
}  // namespace bd::test
