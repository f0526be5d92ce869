/*
 * Drives the matching panel through its countdown against canned replies, in steps of one second.
 * The panel shows the waiting time less one, asks the server for a match from 05 on, and loads the
 * game scene at 02 if a match has been found. The tests vary the room's waiting time, the speed
 * and outcome of the reply, and the player's own actions, then check timer text, requests, events
 * and the active scene. One last fixture uses the real game scene to follow the countdown beyond
 * the load.
 */
#include "CompetitionFixture.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GamePlayManager.h"
#include "scenes/GameScene.h"

namespace bd::test {
namespace {

// Logs a player in with 1000 chips and 10 money and loads the home scene, ready for a matching to
// open. Replies must be changed before the countdown reaches the step that asks for them.
class MatchingTest : public CompetitionFixture {
 protected:
  void SetUp() override {
    CompetitionFixture::SetUp();
    Json config = DefaultConfig();
    // The rooms differ mainly in their last numbers, cannotExit and then the waiting time: room 2
    // waits 10, room 8 waits 3, rooms 9 and 10 wait 1 and 0. Room 1 is the one that forbids
    // leaving.
    config["room"] = Json::array({RoomJson(2, "chips", 100, {180}, 0, 10, "Bronze Arena"),
                                  RoomJson(8, "money", 2, {3}, 0, 3), RoomJson(9, "chips", 10, {18}, 0, 1),
                                  RoomJson(10, "chips", 10, {18}, 0, 0), RoomJson(1, "chips", 0, {100}, 1, 10)});
    SetConfig(config);
    Login(1000, 10);
    room2 = RoomJson(2, "chips", 100, {180}, 0, 10, "Bronze Arena");
    // The match is game 60 and the balance already has room 2's cost taken off: 1000 - 100 = 900
    // chips. The result reply below carries the rival, "Zed" with head 3.
    Reply("game/match/begin", Json{{"info", MatchJson(60, 1, 0, room2)}, {"balance", {{"money", 10}, {"chips", 900}}}});
    Reply("game/match/end", MatchJson(60, 1, 0, room2, 0, 0, "Zed", 3));
    LoadHome();
  }
  MatchingUI* Matching() { return Panel<MatchingUI>(); }
  void OpenMatching(int roomId) {
    InFrame([this, roomId] { Matching()->OpenUI(roomId); });
  }
  // The panel can vanish with its scene, so a missing one yields a text that equals no timer value
  // and RunUntil conditions can keep polling without a null access.
  std::string Timer() { return Matching() ? Matching()->txt_timer->text() : "<gone>"; }
  bool BackShown() { return Matching()->btn_back->gameObject()->activeSelf(); }

  Json room2;
};

TEST_F(MatchingTest, TheTimeLineRequestsAt05AndStartsTheGameAt02) {
  OpenMatching(2);
  const float opened = engine::Time::time();
  EXPECT_EQ(Timer(), "09");
  EXPECT_TRUE(BackShown());
  EXPECT_EQ(Matching()->txt_title->text(), "Bronze Arena");
  EXPECT_EQ(Matching()->txt_cost_value->text(), "100");
  EXPECT_EQ(Matching()->txt_win_value->text(), "180");
  EXPECT_EQ(Matching()->txt_self_nick->text(), "Tester");
  EXPECT_EQ(api->PlayerData().CurrentMatchRoomID(), 2);

  float requestedAt = -1, loadedAt = -1;
  while (engine::Time::time() - opened < 9.5f && loadedAt < 0) {
    // The text before the frame is kept so that the frame on which the timer turns to 05 can be
    // told from later ones that still show it. In each frame before that, the request list must be
    // empty.
    const std::string before = ActiveScene() == "HomeScene" ? Timer() : "";
    Run(kFrame);
    if (ActiveScene() == "GameScene") {
      loadedAt = engine::Time::time() - opened;
    } else if (requestedAt < 0 && Timer() == "05" && before != "05") {
      // The step that showed 05 is the one that asked, and nothing asked before it.
      requestedAt = engine::Time::time() - opened;
      EXPECT_TRUE(AwaitServer("game/match/begin", 1));
      EXPECT_FALSE(BackShown());
    } else if (requestedAt < 0) {
      EXPECT_TRUE(Requests("game/match/begin").empty()) << "asked at " << Timer();
    }
  }
  // With 09 shown on opening and one step a second, 05 comes after 9 - 5 = 4 seconds and 02 after
  // 9 - 2 = 7. The tolerances allow for whole frames and for the scene load.
  EXPECT_NEAR(requestedAt, 4.0f, 0.05f);
  EXPECT_NEAR(loadedAt, 7.0f, 0.1f);
  EXPECT_EQ(Requests("game/match/begin").size(), 1u);
  // The room goes along as JSON, id first, info nested.
  Json sent = Json::parse(Param(Requests("game/match/begin")[0], "room_params"));
  EXPECT_EQ(sent.begin().key(), "id");
  EXPECT_EQ(sent["id"], 2);
  EXPECT_EQ(sent["info"]["waitingTime"], 10);
  EXPECT_EQ(Param(Requests("game/match/begin")[0], "type"), "1");
  // The reply's match: milestone, new balance, and the result asked for at once.
  auto matched = Events("matched");
  ASSERT_EQ(matched.size(), 1u);
  EXPECT_EQ(matched[0]["game_id"], 60);
  EXPECT_EQ(matched[0]["seed"], 4242);
  EXPECT_EQ(PlayerInfo::PlayerGold(), 900);
  ASSERT_EQ(Requests("game/match/end").size(), 1u);
  EXPECT_EQ(Param(Requests("game/match/end")[0], "game_id"), "60");
}

TEST_F(MatchingTest, TheServersRivalReplacesTheCyclingNames) {
  std::vector<int> draws{6, 6, 2, 4, 5, 1, 3, 2, 6, 0, 1, 2, 3, 4};
  size_t next = 0;
  // Replaces the draw with a fixed sequence so that the names are predictable. The repeated 6 is
  // there on purpose: the name must still change, from "Babala" to "John", half a second later.
  MatchingUI::drawRivalIndex = [&] { return draws[next++ % draws.size()]; };
  OpenMatching(2);
  Frame();  // the first steps run on the frame after opening
  // Draws 6, then 6 again (taken as the next name), then 2.
  EXPECT_EQ(Matching()->txt_rival_nick->text(), "Babala");
  Run(0.5f);
  EXPECT_EQ(Matching()->txt_rival_nick->text(), "John");
  Run(0.5f);
  EXPECT_EQ(Matching()->txt_rival_nick->text(), "Tom");
  EXPECT_EQ(Matching()->img_rival_head->sprite(), UIManager::Instance->GetHeadSprite(2));
  RunUntil([this] { return Matching()->RivalKnown(); }, 600);
  ASSERT_TRUE(Matching()->RivalKnown());
  EXPECT_EQ(Matching()->txt_rival_nick->text(), "Zed");
  EXPECT_EQ(Matching()->img_rival_head->sprite(), UIManager::Instance->GetHeadSprite(3));
  const size_t drawsSoFar = next;
  // At two names a second, a cycle still running would draw about twice more in this time. An
  // unchanged counter shows that it has stopped and is not just hidden behind the server's name.
  Run(1.0f);
  EXPECT_EQ(Matching()->txt_rival_nick->text(), "Zed");
  EXPECT_EQ(next, drawsSoFar);
}

TEST_F(MatchingTest, WithoutAMatchTheCountdownEndsInTheLobbyWithAMessage) {
  Refuse("game/match/begin", 2002);
  OpenMatching(2);
  Run(9.5f);
  // Sent at 05 and again at every step that still found no match.
  EXPECT_EQ(Requests("game/match/begin").size(), 6u);
  EXPECT_EQ(ActiveScene(), "HomeScene");
  Settle();
  EXPECT_FALSE(Matching()->IsOpen);
  EXPECT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  ASSERT_TRUE(Panel<MessageBoxUI>()->IsOpen);
  EXPECT_EQ(Panel<MessageBoxUI>()->txt_content->text(), "GAME MATCH IS ABNORMAL, PLEASE TRY AGAIN");
}

class ShortWaitTest : public MatchingTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShortWaitTest, AShortWaitFailsAtTheFirstStep) {
  // Keeps the reply away for longer than the one frame run below, so the failure cannot depend on
  // how fast the server answers.
  Delay("game/match/begin", 300);
  OpenMatching(GetParam());
  Frame();
  // The first step shows 00, asks, and fails before any reply can be there.
  EXPECT_EQ(Timer(), "00");
  EXPECT_TRUE(AwaitServer("game/match/begin", 1));
  EXPECT_EQ(Requests("game/match/begin").size(), 1u);
  EXPECT_EQ(api->Game_State(), GameState::Init);
  Settle();
  EXPECT_FALSE(Matching()->IsOpen);
  EXPECT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  EXPECT_TRUE(Panel<MessageBoxUI>()->IsOpen);
}

// The values are room ids, not times: room 9 waits 1 and room 10 waits 0. Both must start at 00,
// so the displayed value does not go below zero.
INSTANTIATE_TEST_SUITE_P(WaitingTimes, ShortWaitTest, ::testing::Values(9, 10));

TEST_F(MatchingTest, ASlowMatchBeginIsNotSentTwiceAndItsLateReplyIsDropped) {
  // The reply takes 4 seconds while room 8's countdown is over after about 2, so it arrives when
  // the matching has already failed.
  Delay("game/match/begin", 4000);
  OpenMatching(8);  // waiting time 3: 02 at once with the request, then 01, 00
  Run(3.0f);
  // Still in flight at 01 and 00: not sent again.
  EXPECT_EQ(Requests("game/match/begin").size(), 1u);
  // The next answers open another match, at once.
  Delay("game/match/begin", 0);
  Reply("game/match/begin", Json{{"info", MatchJson(61, 1, 0, room2)}, {"balance", {{"money", 10}, {"chips", 900}}}});
  Reply("game/match/end", MatchJson(61, 1, 0, room2, 0, 0, "Zed", 3));
  Settle();
  EXPECT_TRUE(Panel<MessageBoxUI>()->IsOpen);
  EXPECT_EQ(ActiveScene(), "HomeScene");
  // The player was told the match failed: its late reply keeps nothing and plays nothing.
  ASSERT_TRUE(RunUntil([this] { return engine::HttpClient::Find()->Pending() == 0; }, 2000));
  Settle();
  EXPECT_EQ(api->Game_State(), GameState::Init);
  EXPECT_TRUE(Events("matched").empty());
  EXPECT_TRUE(Requests("game/match/end").empty());
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 0);
  EXPECT_TRUE(logs.Contains("stale reply dropped: game/match/begin"));

  // The next matching asks anew, for the room it was opened for, and plays that match.
  InFrame([this] { Panel<MessageBoxUI>()->CloseUI(); });
  OpenMatching(2);
  RunUntil([this] { return ActiveScene() == "GameScene"; }, 900);
  EXPECT_EQ(ActiveScene(), "GameScene");
  ASSERT_EQ(Requests("game/match/begin").size(), 2u);
  // Index 1 is the second request; it must name room 2, not room 8 from the failed matching.
  EXPECT_EQ(Json::parse(Param(Requests("game/match/begin")[1], "room_params"))["id"], 2);
  ASSERT_EQ(Events("matched").size(), 1u);
  EXPECT_EQ(Events("matched")[0]["game_id"], 61);
  EXPECT_EQ(Events("matched")[0]["room"], 2);
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 61);
}

TEST_F(MatchingTest, StartNowAsksAtOnceAndJumpsToThreeOnTheReply) {
  OpenMatching(2);
  Frame();
  Run(1.0f);
  EXPECT_EQ(Timer(), "08");
  InFrame([this] { Matching()->OnStartNow(); });
  EXPECT_FALSE(BackShown());
  EXPECT_TRUE(AwaitServer("game/match/begin", 1));
  // The jump to 03 waits for the reply, not for the press. One step later the timer is at 02 and
  // the game loads, well ahead of the usual seven seconds.
  RunUntil([this] { return Timer() == "03"; }, 60);
  EXPECT_EQ(Timer(), "03");
  RunUntil([this] { return ActiveScene() == "GameScene"; }, 120);
  EXPECT_EQ(ActiveScene(), "GameScene");
  EXPECT_EQ(Requests("game/match/begin").size(), 1u);
}

TEST_F(MatchingTest, StartNowAfterTheMatchBeganOnlyShortensTheWait) {
  // Stores a match and sets the state before opening, as if the server had already answered. Start
  // now then has nothing to ask for, so the timer goes to 03 within the same frame and game 61 is
  // played.
  api->PlayerData().SetMatchInfoData(std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(61, 1, 0, room2))));
  api->SetGame_State(GameState::MatchBegin);
  OpenMatching(2);
  Run(0.2f);
  InFrame([this] { Matching()->OnStartNow(); });
  EXPECT_EQ(Timer(), "03");
  RunUntil([this] { return ActiveScene() == "GameScene"; }, 120);
  EXPECT_EQ(ActiveScene(), "GameScene");
  EXPECT_TRUE(Requests("game/match/begin").empty());
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 61);
}

TEST_F(MatchingTest, LeavingReturnsToTheLobbyAndARoomThatForbidsItHasNoBackButton) {
  OpenMatching(2);
  Run(1.0f);
  ASSERT_TRUE(BackShown());
  ASSERT_TRUE(Press(Matching()->btn_back));
  Settle();
  EXPECT_FALSE(Matching()->IsOpen);
  EXPECT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  const std::string shown = Timer();
  // Left at about 08, the countdown would pass 05 some three seconds later. Six seconds are enough
  // to expose a step that still runs, by its text or by its request.
  Run(6.0f);
  EXPECT_EQ(Timer(), shown);  // no step runs after leaving
  EXPECT_TRUE(Requests("game/match/begin").empty());

  OpenMatching(1);
  EXPECT_FALSE(BackShown());
}

TEST_F(MatchingTest, AnUnknownRoomOpensWithNothingRunning) {
  OpenMatching(99);
  EXPECT_TRUE(logs.Contains("Error:unknown roomID:99"));
  Settle();
  EXPECT_TRUE(Matching()->IsOpen);
  // Longer than the 4 seconds to the request and the 7 to the scene load of a ten-second room, so
  // a countdown started by mistake would show.
  Run(8.0f);
  EXPECT_TRUE(Requests("game/match/begin").empty());
  EXPECT_EQ(ActiveScene(), "HomeScene");
}

// The real game scene: the matching that loaded it goes on over the game until 00.
class MatchingIntoGameTest : public MatchingTest {
 protected:
  // The game scene is loaded only when a countdown reaches 02, so registering the real one after
  // the base set-up is early enough. Physics is installed before that scene can be built.
  void SetUp() override {
    MatchingTest::SetUp();
    engine::InstallPhysics(eng);
    eng.Scenes().Register("GameScene", [](engine::Scene& s) {
      GameScene::Build(s);
      CompetitionPanelBuilder::GameScenePanels(s);
    });
  }
};

TEST_F(MatchingIntoGameTest, TheCountdownCarriesOverAndEndsOverTheRunningGame) {
  Login(1000, 10, 1, /*showGuide=*/1);
  OpenMatching(2);
  RunUntil([this] { return ActiveScene() == "GameScene"; }, 900);
  ASSERT_EQ(ActiveScene(), "GameScene");
  Frame();
  ASSERT_NE(Matching(), nullptr);
  EXPECT_TRUE(Matching()->IsOpen);
  EXPECT_TRUE(Matching()->IsLoadGame);
  // The new scene has its own matching panel, which picks up at 02, the step that loaded the game.
  // It shows 01 a second later and closes at 00.
  EXPECT_EQ(Timer(), "02");
  EXPECT_FALSE(Matching()->btn_back->gameObject()->activeSelf());
  ASSERT_NE(GamePlayManager::instance.get(), nullptr);
  Run(1.0f);
  EXPECT_EQ(Timer(), "01");
  Run(1.0f);
  Settle();
  EXPECT_FALSE(Matching()->IsOpen);
  // A new player sees the guide once the game is entered, and the entry is reported.
  EXPECT_TRUE(Panel<GameGuideUI>()->IsOpen);
  auto reports = Requests("api/game_event");
  ASSERT_EQ(reports.size(), 1u);
  Json content = Json::parse(Param(reports[0], "content"));
  // Comparing the dumped text also fixes the key order and the fact that the numbers travel as
  // strings. The cost of 100 chips is that of room 2.
  EXPECT_EQ(content.dump(),
            R"({"event_name":"enter_game","event_id":"1","event_cost_type":"chips","event_cost":"100"})");
}

}  // namespace
}  // namespace bd::test
