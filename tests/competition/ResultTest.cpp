/*
 * Follows a finished game's score from the result panel to the server and on to the settlement
 * panel or back to the lobby. Opening the result panel sends game/end, the reply updates the
 * stored match, and submitting starts checks on that match's status. Status 4 or 5 opens the
 * settlement; other states keep the spinner up until a bounded wait ends. Tests therefore store
 * the match and set the replies before they open the panel. The last tests run in the game scene,
 * where the score parts come from the game controller and not from the device.
 */
#include <regex>

#include "CompetitionFixture.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GamePlayManager.h"
#include "scenes/GameScene.h"
#include "ui/Toast.h"

namespace bd::test {
namespace {

class ResultTest : public CompetitionFixture {
 protected:
  void SetUp() override {
    CompetitionFixture::SetUp();
    SetConfig(DefaultConfig());
    Login(900, 10);
    LoadHome();
  }
  GameCompleteUI* Result() { return Panel<GameCompleteUI>(); }
  SettlementUI* Settlement() { return Panel<SettlementUI>(); }
  // These stored parts feed the result panel when no game scene is running; in the game scene the
  // controller's fields replace them.
  void ScoresOnDevice(int knife, int time, int lives, int combo) {
    PlayerInfo::SetCurrentKnifeScore(knife);
    PlayerInfo::SetCurrentTimeScore(time);
    PlayerInfo::SetCurrentLivesScore(lives);
    PlayerInfo::SetCurrentComboScore(combo);
  }
  // The current match, as the match-begin reply left it.
  void CurrentMatch(int gameId, const Json& room) {
    // Status 2 lies outside 4..5, so the settlement cannot open on this stored match until a reply
    // moves it on.
    api->PlayerData().SetMatchInfoData(std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(gameId, 2, 0, room))));
  }
  // Opens the result panel for the current match, presses submit and lets the state checks run.
  void PlayToSettlement() {
    // The first Settle lets the game/end reply arrive before submit is pressed. Despite the name,
    // the settlement opens only if the stored status allows it; otherwise this returns with the
    // result panel still waiting or already closed. A failed ASSERT leaves this helper but not the
    // calling test, so callers check the panel themselves.
    InFrame([this] { Result()->OpenUI(); });
    Settle();
    ASSERT_TRUE(Press(ButtonAt(Result(), "btn_submit")));
    Settle();
  }
};

TEST_F(ResultTest, TheResultShowsTheSumAndSubmitsTheFourComponents) {
  ScoresOnDevice(120, 35, 20, 14);
  CurrentMatch(70, RoomJson(2, "chips", 100, {180}));
  InFrame([this] { Result()->OpenUI(); });
  Settle();
  EXPECT_TRUE(Result()->IsOpen);
  EXPECT_EQ(Result()->txt_knife_score->text(), "120");
  EXPECT_EQ(Result()->txt_time_score->text(), "35");
  EXPECT_EQ(Result()->txt_lives_score->text(), "20");
  EXPECT_EQ(Result()->txt_combo_score->text(), "14");
  // The sum of the four parts: 120 + 35 + 20 + 14 = 189.
  EXPECT_EQ(Result()->txt_finall_score->text(), "189");
  EXPECT_EQ(PlayerInfo::CurrentLevelScore(), 189);
  auto ends = Requests("game/end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(Param(ends[0], "game_id"), "70");
  EXPECT_EQ(Param(ends[0], "score"), "189");
  // Compared as a whole string, so key order, spacing and the spelling "liveScore" all count.
  EXPECT_EQ(Param(ends[0], "score_params"), R"({"knifeScore":120,"timeScore":35,"liveScore":20,"comboScore":14})");
  // Only a new player's first result commits the guide.
  EXPECT_TRUE(Requests("user/guide_commit").empty());
}

TEST_F(ResultTest, ARefusedGameShowsAMessageAndReturnsToTheLobby) {
  CurrentMatch(73, RoomJson(2, "chips", 100, {180}));
  // Unlike code 1003 in a later test, this code counts as the game's own refusal: it closes the
  // panel and sets refused().
  Refuse("game/end", 2103);
  InFrame([this] { Result()->OpenUI(); });
  Settle();
  EXPECT_FALSE(Result()->IsOpen);
  EXPECT_TRUE(Result()->refused());
  EXPECT_TRUE(Panel<MessageBoxUI>()->IsOpen);
  EXPECT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  // The submit button waits for nothing now.
  Result()->OnSubmitScore();
  Settle();
  // Submitting after a refusal must not bring up a spinner, since no reply is left to close it.
  EXPECT_FALSE(Panel<WaitingUI>()->IsOpen);
}

TEST_F(ResultTest, AResultSentByALaterRunCarriesTheLogStoredAsTheGameWasPlayed) {
  // The app ended before it could send game 75's result; the lobby submits it now.
  engine::PlayerPrefs::SetInt("MatchInputLogGame", 75);
  // The log and the id of its game are stored under separate keys, and the log is sent only for
  // the game whose id matches.
  engine::PlayerPrefs::SetString("MatchInputLog", "v1;e=900;t=40,30");
  CurrentMatch(75, RoomJson(2, "chips", 100, {180}));
  api->PlayerData().SetCurrentGameID(75);
  InFrame([this] { Result()->OpenUI(); });
  Settle();
  ASSERT_EQ(Requests("game/end").size(), 1u);
  EXPECT_EQ(Param(Requests("game/end")[0], "input_log"), "v1;e=900;t=40,30");
  // Another game's log is never sent for this one.
  api->PlayerData().SetCurrentGameID(76);
  CurrentMatch(76, RoomJson(2, "chips", 100, {180}));
  InFrame([this] { Result()->OpenUI(); });
  Settle();
  ASSERT_EQ(Requests("game/end").size(), 2u);
  // The device still holds the log of game 75, so for game 76 the parameter is empty.
  EXPECT_EQ(Param(Requests("game/end")[1], "input_log"), "");
}

TEST_F(ResultTest, OnlyTheGamesOwnRefusalsLeaveTheResult) {
  CurrentMatch(74, RoomJson(2, "chips", 100, {180}));
  // A bad parameter is not the game's refusal: the panel stays for the player.
  Refuse("game/end", 1003);
  InFrame([this] { Result()->OpenUI(); });
  Settle();
  EXPECT_TRUE(Result()->IsOpen);
  EXPECT_FALSE(Result()->refused());
}

TEST_F(ResultTest, ANewPlayersResultAlsoCommitsTheGuide) {
  // Logs in again over the setup's login, this time with the guide still due, which is what makes
  // the result commit it.
  Login(900, 10, 1, /*showGuide=*/1);
  CurrentMatch(71, RoomJson(2, "chips", 100, {180}));
  Reply("user/guide_commit", Json{{"show_guide", 0}});
  InFrame([this] { Result()->OpenUI(); });
  Settle();
  EXPECT_EQ(Requests("user/guide_commit").size(), 1u);
  EXPECT_FALSE(api->PlayerData().IsNewPlayerGuide());
}

TEST_F(ResultTest, TheChecksWaitUntilTheStoredMatchIsDecided) {
  const Json room = RoomJson(2, "chips", 100, {180});
  CurrentMatch(72, room);
  // Status 3 is below the 4..5 that the checks accept, so submitting leaves the spinner up.
  Reply("game/end", MatchJson(72, 3, 0, room, 300));
  PlayToSettlement();
  // Time passes with the status unchanged, which shows that a delay alone does not open the
  // settlement.
  Run(2.0f);
  EXPECT_TRUE(Panel<WaitingUI>()->IsOpen);
  EXPECT_FALSE(Settlement()->IsOpen);
  EXPECT_TRUE(Result()->IsOpen);

  // Status 6 is no state to show either.
  Reply("game/info", MatchJson(72, 6, 0, room, 300));
  // Fetching the match replaces the stored one. The checks started by the earlier press are still
  // running and read it, so no second press is needed.
  InFrame([this] { api->GetCurrentGameInfo(); });
  Settle();
  EXPECT_FALSE(Settlement()->IsOpen);

  // A later match reply with the result decided: the next check hands over.
  Reply("game/info", MatchJson(72, 5, 1, room, 300, 200));
  InFrame([this] { api->GetCurrentGameInfo(); });
  Settle();
  EXPECT_TRUE(Settlement()->IsOpen);
  EXPECT_FALSE(Result()->IsOpen);
  EXPECT_FALSE(Panel<WaitingUI>()->IsOpen);
  // The event's type is spelled "vectory", and these checks match it exactly.
  EXPECT_EQ(Events("settlement").back()["type"], "vectory");
  EXPECT_EQ(Requests("game/claim").size(), 1u);
}

// The wait for a settled state ends: at once when the score was refused, after the bounded wait
// when the stored state stays outside 4..5. The player is told and is back in the lobby.
struct UnsettledCase {
  const char* name;
  int refusal;  // 0: the score is taken but the state stays at `status`
  // Read only when `refusal` is 0; the refused cases pass 0 as a filler.
  int status;
  // 0 means that the panel gives up at once, and the test then skips the timed part.
  float secondsBeforeGivingUp;
};

class UnsettledResultTest : public ResultTest, public ::testing::WithParamInterface<UnsettledCase> {};

TEST_P(UnsettledResultTest, TheSpinnerStopsAndThePlayerIsBackInTheLobby) {
  const UnsettledCase c = GetParam();
  const Json room = RoomJson(2, "chips", 100, {180});
  CurrentMatch(74, room);
  if (c.refusal) Refuse("game/end", c.refusal);
  else Reply("game/end", MatchJson(74, c.status, 0, room, 300));
  PlayToSettlement();
  if (c.secondsBeforeGivingUp > 0) {
    // Stops three seconds short of the limit, where the spinner must still be up. The next four
    // seconds end one second past the limit.
    Run(c.secondsBeforeGivingUp - 3);
    EXPECT_TRUE(Panel<WaitingUI>()->IsOpen) << "still within the wait";
    Run(4);
  }
  Settle();
  EXPECT_FALSE(Panel<WaitingUI>()->IsOpen);
  EXPECT_FALSE(Result()->IsOpen);
  EXPECT_FALSE(Settlement()->IsOpen);
  EXPECT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  ASSERT_EQ(Events("result_unsettled").size(), 1u);
  EXPECT_EQ(Events("result_unsettled")[0]["game_id"], 74);
  Toast* toast = eng.Scenes().ActiveScene()->FindObjectOfType<Toast>();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->text->text(), GameCompleteUI::kNotSettledText);
  // No claim for a match that is not decided; the lobby asks for the records again.
  EXPECT_TRUE(Requests("game/claim").empty());
  // This request shows that the lobby was really opened again and not just left visible.
  EXPECT_FALSE(Requests("game/history").empty());
}

// The two waiting cases sit on either side of the accepted range: 3 is just below 4 and 6 just
// above 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsettledResultTest,
    ::testing::Values(UnsettledCase{"ScoreRefused", 2004, 0, 0},
                      UnsettledCase{"GameOver", 2007, 0, 0},
                      UnsettledCase{"StatusStaysPlayed", 0, 3, GameCompleteUI::kSettleWaitSeconds},
                      UnsettledCase{"StatusClaimed", 0, 6, GameCompleteUI::kSettleWaitSeconds}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettleCase {
  const char* name;
  Json room;
  int status;
  int win;
  const char* type;
  bool claims;
  const char* income;  // "" for none
};

class SettlementReportTest : public ResultTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettlementReportTest, ClaimsOnlyDecidedMatchesAndReportsMoneyIncome) {
  const SettleCase c = GetParam();
  CurrentMatch(80, c.room);
  Reply("game/end", MatchJson(80, c.status, c.win, c.room, 300, 250));
  // The same claim reply serves every case, and its balance differs from the 900 gold of the
  // login.
  Reply("game/claim", Json{{"balance", {{"money", 13.0}, {"chips", 1080}}}, {"info", MatchJson(80, 6, c.win, c.room)}});
  PlayToSettlement();
  ASSERT_TRUE(Settlement()->IsOpen);
  EXPECT_EQ(Events("settlement").back()["type"], c.type);
  EXPECT_EQ(Events("settlement").back()["game_id"], 80);
  // A decided match is claimed whether it was won or lost; a waiting one is not claimed.
  EXPECT_EQ(Requests("game/claim").size(), c.claims ? 1u : 0u);
  auto incomes = Requests("api/purchase_worth");
  if (std::string(c.income).empty()) {
    EXPECT_TRUE(incomes.empty());
  } else {
    ASSERT_EQ(incomes.size(), 1u);
    // The income report uses the game's id as its purchase id.
    EXPECT_EQ(Param(incomes[0], "purchase_id"), "80");
    EXPECT_EQ(Param(incomes[0], "purchase_name"), "income");
    EXPECT_EQ(Param(incomes[0], "type"), "2");
    EXPECT_EQ(Param(incomes[0], "revenue"), c.income);
  }
  if (c.claims) {
    // The claim's balance is stored and announced.
    EXPECT_EQ(PlayerInfo::PlayerGold(), 1080);
    ASSERT_FALSE(Events("balance").empty());
    EXPECT_EQ(Events("balance").back()["gold"], 1080);
  } else {
    EXPECT_TRUE(Events("balance").empty());
  }
}

// The expected income fits two entry fees less the prize paid out. With a fee of 2 and a prize of
// 3, a win gives 2 * 2 - 3 = 1 and a loss with win value 0 gives 2 * 2 = 4. The fraction case
// gives 2 * 0.5 - 0 = 1. A loss with win value -1 reports nothing, and neither do gold rooms, the
// tutorial room or a match that is still waiting.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettlementReportTest,
    ::testing::Values(SettleCase{"money_win", RoomJson(5, "money", 2, {3}), 5, 1, "vectory", true, "1"},
                      SettleCase{"money_loss_house", RoomJson(5, "money", 2, {3}), 5, 0, "failure", true, "4"},
                      SettleCase{"money_loss_player", RoomJson(5, "money", 2, {3}), 5, -1, "failure", true, ""},
                      SettleCase{"money_fraction", RoomJson(5, "money", 0.5f, {0}), 5, 1, "vectory", true, "1"},
                      SettleCase{"gold_win", RoomJson(2, "chips", 100, {180}), 5, 1, "vectory", true, ""},
                      SettleCase{"tutorial", RoomJson(1, "money", 2, {3}, 1), 5, 1, "vectory", true, ""},
                      SettleCase{"waiting", RoomJson(5, "money", 2, {3}), 4, 0, "waiting", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultTest, TheTutorialReportsOnlyItsOwnEvents) {
  // The last argument marks the tutorial room. The match is won, yet the usual win event must stay
  // out of the log.
  const Json room = RoomJson(1, "chips", 0, {100}, 1);
  CurrentMatch(1, room);
  Reply("game/end", MatchJson(1, 5, 1, room, 300, 40));
  PlayToSettlement();
  ASSERT_TRUE(Settlement()->IsOpen);
  EXPECT_TRUE(logs.Contains("Tutorial_game_ranking"));
  EXPECT_FALSE(logs.Contains("Battle_win"));
  ASSERT_TRUE(Press(ButtonAt(Settlement(), "btn_next")));
  Settle();
  EXPECT_TRUE(logs.Contains("Tutorial_game_ranking_click_next"));
}

// Nicks and scores are listed by place on the panel and not by person, so the player's own values
// move to the second place after a loss.
struct FillCase {
  int status;
  int win;
  bool first, second, waiting;
  const char* firstNick;
  const char* secondNick;
  const char* firstScore;
  const char* secondScore;
};

class SettlementFillTest : public ResultTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(SettlementFillTest, PlacesThePlayerAndTheRival) {
  const FillCase c = GetParam();
  const Json room = RoomJson(5, "money", 0.5f, {3});
  CurrentMatch(81, room);
  Reply("game/end", MatchJson(81, c.status, c.win, room, 300, 250, "Grace", 4));
  PlayToSettlement();
  SettlementUI* s = Settlement();
  ASSERT_TRUE(s->IsOpen);
  EXPECT_EQ(s->obj_1st->activeSelf(), c.first);
  EXPECT_EQ(s->obj_2nd->activeSelf(), c.second);
  EXPECT_EQ(s->obj_waiting->activeSelf(), c.waiting);
  EXPECT_EQ(s->txt_1st_nick->text(), c.firstNick);
  EXPECT_EQ(s->txt_2nd_nick->text(), c.secondNick);
  EXPECT_EQ(s->txt_1st_score->text(), c.firstScore);
  EXPECT_EQ(s->txt_2nd_score->text(), c.secondScore);
  UIManager* ui = UIManager::Instance;
  // The expected pictures follow the nick: -1 is the player's head and 4 the one that the reply
  // gives the rival.
  const bool playerFirst = std::string(c.firstNick) == "Tester";
  EXPECT_EQ(s->img_1st_head->sprite(), ui->GetHeadSprite(playerFirst ? -1 : 4));
  EXPECT_EQ(s->img_2nd_head->sprite(), ui->GetHeadSprite(playerFirst ? 4 : -1));
  EXPECT_EQ(s->txt_cost_currency_value->text(), "0.5");
  EXPECT_EQ(s->img_cost_currency_icon->sprite(), ui->GetCurrencyIcon(CurrencyType::money));
  // The prize is checked only where it is shown: in the first-place block and, below, in the
  // waiting block.
  if (c.first) {
    EXPECT_EQ(s->txt_1st_currency_value->text(), "3");
  }
  if (c.waiting) {
    EXPECT_EQ(s->txt_waiting_currency_value->text(), "3");
  }
  EXPECT_EQ(s->txt_levelID->text(), "ID: 81");
  // The date changes from day to day, so only its form is checked. regex_match needs the whole
  // text to fit, which rules out extra characters.
  EXPECT_TRUE(std::regex_match(s->txt_date->text(), std::regex(R"(DATE: \d\d/\d\d/\d{4})"))) << s->txt_date->text();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettlementFillTest,
                         ::testing::Values(FillCase{5, 1, true, false, false, "Tester", "Grace", "300", "250"},
                                           FillCase{5, 0, false, true, false, "Grace", "Tester", "250", "300"},
                                           FillCase{5, -1, false, true, false, "Grace", "Tester", "250", "300"},
                                           FillCase{4, 1, false, false, true, "Tester", "Grace", "300", "???"}));

TEST_F(ResultTest, GoingOnAlwaysEndsInTheLobbyWithoutResumingAnything) {
  const Json room = RoomJson(2, "chips", 100, {180});
  // A history record with status 2 looks like a match still in play, which the lobby might offer
  // to resume. Going on from the settlement must leave it alone and stay in the home scene.
  SetRecords(Json::array({MatchJson(60, 2, 0, room)}));
  CurrentMatch(82, room);
  Reply("game/end", MatchJson(82, 4, 0, room, 300));
  PlayToSettlement();
  ASSERT_TRUE(Settlement()->IsOpen);
  ASSERT_TRUE(Press(ButtonAt(Settlement(), "btn_next")));
  Settle();
  EXPECT_FALSE(Settlement()->IsOpen);
  EXPECT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  EXPECT_EQ(ActiveScene(), "HomeScene");
  // Opened once, not again when the lobby's own opening closed the settlement.
  EXPECT_EQ(Events("settlement").size(), 1u);
  // Counts the log lines of the lobby's entry; a second one would mean that the lobby had been
  // opened twice.
  EXPECT_EQ(std::count_if(logs.lines.begin(), logs.lines.end(),
                          [](const std::string& l) { return l.find("Gamelist_enter") != std::string::npos; }),
            1);
}

// In the game scene the result takes the components from the game controller.
class ResultInGameTest : public ResultTest {
 protected:
  // Registers the game scene on top of the home scene setup. Both the physics and the registration
  // must be in place before a test calls LoadScene.
  void SetUp() override {
    ResultTest::SetUp();
    engine::InstallPhysics(eng);
    eng.Scenes().Register("GameScene", [](engine::Scene& s) {
      GameScene::Build(s);
      CompetitionPanelBuilder::GameScenePanels(s);
    });
  }
};

TEST_F(ResultInGameTest, AGameWithNoLandingReportsItsBeginFirstAndSendsItsLog) {
  const Json room = RoomJson(2, "chips", 100, {180});
  CurrentMatch(84, room);
  ASSERT_TRUE(eng.Scenes().LoadScene("GameScene"));
  Frame();
  Frame();
  GamePlayManager* game = GamePlayManager::instance.get();
  ASSERT_NE(game, nullptr);
  // The begin has not been reported yet, so opening the result has to send it before the end.
  ASSERT_FALSE(game->PostServerGameBegin);
  // A slow begin: the end must still reach the server after it.
  Delay("game/begin", 300);
  Reply("game/begin", MatchJson(84, 2, 0, room));
  InFrame([this] { Result()->OpenUI(); });
  ASSERT_TRUE(RunUntil([this] { return !Requests("game/end").empty(); }));
  std::vector<std::string> order;
  for (const Seen& s : server.Requests())
    if (s.path == "/api/game/begin" || s.path == "/api/game/end") order.push_back(s.path);
  // Had the end not waited for the delayed begin reply, it could have overtaken it. Other requests
  // are left out of the list, so only the order of these two counts.
  EXPECT_EQ(order, (std::vector<std::string>{"/api/game/begin", "/api/game/end"}));
  EXPECT_EQ(Param(Requests("game/end")[0], "input_log"), game->inputLogText());
  EXPECT_EQ(Param(Requests("game/begin")[0], "game_id"), "84");
}

TEST_F(ResultInGameTest, TheGameControllersComponentsAreSubmitted) {
  // These add up to 4, so a panel that read the device would be told apart from one that reads the
  // controller.
  ScoresOnDevice(1, 1, 1, 1);
  CurrentMatch(83, RoomJson(2, "chips", 100, {180}));
  ASSERT_TRUE(eng.Scenes().LoadScene("GameScene"));
  Frame();
  Frame();
  GamePlayManager* game = GamePlayManager::instance.get();
  ASSERT_NE(game, nullptr);
  ASSERT_NE(Result(), nullptr);
  // The fields are set and the panel opened in the same callback, so no game update can change
  // them in between.
  InFrame([this, game] {
    game->knife_score = 400;
    game->time_score = 170;
    game->lives_score = 150;
    game->combo_score = 244;
    Result()->OpenUI();
  });
  Settle();
  // 400 + 170 + 150 + 244 = 964.
  EXPECT_EQ(Result()->txt_finall_score->text(), "964");
  ASSERT_EQ(Requests("game/end").size(), 1u);
  EXPECT_EQ(Param(Requests("game/end")[0], "score"), "964");
  EXPECT_EQ(PlayerInfo::CurrentLevelScore(), 964);
}

}  // namespace
}  // namespace bd::test
