/*
 * Checks which event names and JSON values TrackerManager and EventReportTool hand to the
 * analytics service. A recording service is installed in SdkServices, and FireBaseTool::Init asks
 * it for the dependency answer; events reach it only while isAvailable is true. Each milestone is
 * one row of a table, and further tests cover the suffix rule, the JSON form and the unavailable
 * service. Availability and the installed services are shared by the process, so the fixture
 * resets them before and after each test.
 */
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "sdk/EventReportTool.h"
#include "sdk/SdkTestSupport.h"
#include "sdk/TrackerManager.h"

namespace bd {
namespace {

using test::LogCapture;
using test::RecordingAnalytics;
using test::SdkEnvironment;

// One row of the table: what labels a failure, send triggers the event, and value is "null" for an
// event without data.
struct EventCase {
  const char* what;
  std::function<void()> send;
  std::string name;
  std::string value;  // the one parameter's JSON text
};

class EventTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SdkEnvironment::ResetProcessState();
    analytics = std::make_shared<RecordingAnalytics>();
    // Install must come before Init, because Init puts its question to the service installed at
    // that moment.
    SdkServices::Install(analytics);
    FireBaseTool::Init();
  }
  void TearDown() override { test::SdkEnvironment::ResetProcessState(); }
  // Shared with SdkServices, so that tests can read the recorded events while the tool code sends
  // them.
  std::shared_ptr<RecordingAnalytics> analytics;
};

TEST_F(EventTableTest, EveryMilestoneSendsItsEvent) {
  // Level numbers follow the suffix rule, so BattleWin(3) gives Battle_win_2 but BattleWin(4)
  // gives Battle_win_4. Deposit numbers go in as they are.
  const std::vector<EventCase> cases = {
      {"OpenApp", [] { TrackerManager::OpenApp(); }, "Game_start", "null"},
      {"StartGame", [] { TrackerManager::StartGame(); }, "Game_enter", "null"},
      {"InputUserInfo", [] { TrackerManager::InputUserInfo(); }, "Guest_create_succeed", "null"},
      {"TutorialMatching", [] { TrackerManager::TutorialMatching(); }, "Tutorial_Matching_enter", "null"},
      {"ClickToPlayGame", [] { TrackerManager::ClickToPlayGame(); }, "Lobby_click_start", "null"},
      {"GamelistUI", [] { TrackerManager::GamelistUI(); }, "Gamelist_enter", "null"},
      {"GamelistClickLevel(1)", [] { TrackerManager::GamelistClickLevel(1); }, "Gamelist_click_level_0", "null"},
      {"GamelistClickLevel(5)", [] { TrackerManager::GamelistClickLevel(5); }, "Gamelist_click_level_5", "null"},
      {"MatchingEnter(2)", [] { TrackerManager::MatchingEnter(2); }, "Matching_enter_1", "null"},
      {"MatchingEnter(4)", [] { TrackerManager::MatchingEnter(4); }, "Matching_enter_4", "null"},
      {"TutorialGameEnter", [] { TrackerManager::TutorialGameEnter(); }, "Tutorial_game_enter", "null"},
      {"BattleEnter(3)", [] { TrackerManager::BattleEnter(3); }, "Battle_enter_2", "null"},
      {"TutorialGameComplete", [] { TrackerManager::TutorialGameComplete(); }, "Tutorial_game_complete", "null"},
      {"BattleComplete(6)", [] { TrackerManager::BattleComplete(6); }, "Battle_complete_6", "null"},
      {"TutorialGameRanking", [] { TrackerManager::TutorialGameRanking(); }, "Tutorial_game_ranking", "null"},
      {"BattleWin(3)", [] { TrackerManager::BattleWin(3); }, "Battle_win_2", "null"},
      {"BattleWin(4)", [] { TrackerManager::BattleWin(4); }, "Battle_win_4", "null"},
      {"BattleLose(2)", [] { TrackerManager::BattleLose(2); }, "Battle_lose_1", "null"},
      {"TutorialGameRankingClickNext", [] { TrackerManager::TutorialGameRankingClickNext(); },
       "Tutorial_game_ranking_click_next", "null"},
      {"ClickDeposit(3)", [] { TrackerManager::ClickDeposit(3); }, "Iap_3", "null"},  // not adjusted
      {"DepositSuccess(12)", [] { TrackerManager::DepositSuccess(12); }, "Iap_12_succeed", "null"},
      {"EnterWithdrawUI", [] { TrackerManager::EnterWithdrawUI(); }, "Withdraw_enter", "null"},
      {"WithdrawSuccess", [] { TrackerManager::WithdrawSuccess(); }, "Withdraw_succeed", "null"},
      {"LoseLifed(12, 3)", [] { TrackerManager::LoseLifed(12, 3); }, "lose_life", R"({"stage":"12-3"})"},
      {"splevel_max_7", [] { EventReportTool::SendEvent("splevel_max_7"); }, "splevel_max_7", "null"},
  };
  for (const EventCase& c : cases) {
    // The recorder gathers events across rows; clearing it makes events[0] belong to the current
    // row.
    analytics->events.clear();
    LogCapture log;
    c.send();
    // Has to be an ASSERT, since the lines below read events[0] and an empty list would be out of
    // range.
    ASSERT_EQ(analytics->events.size(), 1u) << c.what;
    EXPECT_EQ(analytics->events[0].name, c.name) << c.what;
    EXPECT_EQ(analytics->events[0].parameter, c.name) << c.what;  // the one parameter is named like the event
    EXPECT_EQ(analytics->events[0].value, c.value) << c.what;
    // This line is logged even when the event is dropped, the next one only when it goes out to
    // the service.
    EXPECT_TRUE(log.Has("上传应用打点日志：" + c.name + "=>" + c.value)) << c.what;
    EXPECT_TRUE(log.Has("CK____fire base event" + c.name)) << c.what;
  }
}

TEST_F(EventTableTest, LostLifeTakesLevelAndStageOfTheCurrentGame) {
  SdkEnvironment env;  // the level lives in the preference store
  // Installed again, and availability set by hand, once the environment exists, so that the event
  // gets through whatever state the environment leaves.
  SdkServices::Install(analytics);
  FireBaseTool::isAvailable = true;
  GameData::SetLevel(12);
  GameData::SetStage(3);
  // Without arguments the level and stage come from GameData: 12 and 3 give "12-3", the same as
  // LoseLifed(12, 3).
  TrackerManager::LoseLifed();
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].name, "lose_life");
  EXPECT_EQ(analytics->events[0].value, R"({"stage":"12-3"})");
  // Puts the stage back so that later tests do not start with 3.
  GameData::SetStage(1);
}

TEST_F(EventTableTest, SuffixSkipsThree) {
  // Up to 3 the suffix is one lower, from 4 on it is the index itself, so no index here yields 3.
  // An index of 0 gives -1: there is no lower limit.
  const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 5}, {0, -1}, {100, 100}};
  for (auto [index, n] : cases) EXPECT_EQ(TrackerManager::EventSuffix(index), n) << index;
}

TEST_F(EventTableTest, ParametersAreCompactJsonInInsertionOrder) {
  nlohmann::ordered_json dict = nlohmann::ordered_json::object();
  // Added before "a" so that sorting would show: ordered_json keeps insertion order, while plain
  // nlohmann::json would put "a" first.
  dict["z"] = "last letter";
  dict["a"] = 1;
  EventReportTool::SendEvent("custom", dict);
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].value, R"({"z":"last letter","a":1})");
}

TEST_F(EventTableTest, BeforeTheDependencyAnswerEventsAreLoggedThenDropped) {
  // SetUp has already run a successful Init, so the flag is turned off by hand to get the state
  // before the answer.
  FireBaseTool::isAvailable = false;
  LogCapture log;
  TrackerManager::OpenApp();
  EXPECT_TRUE(analytics->events.empty());
  EXPECT_TRUE(log.Has("上传应用打点日志：Game_start=>null"));
  EXPECT_FALSE(log.Contains("fire base event"));
}

TEST_F(EventTableTest, AFailedDependencyCheckKeepsTheServiceOffForGood) {
  // Undoes the Init of SetUp, so that the next one really asks the failing service.
  test::SdkEnvironment::ResetProcessState();
  auto failing = std::make_shared<RecordingAnalytics>();
  // Set before Init, which reads the answer and acts on it before it returns.
  failing->answer = "UnavailableMissing";
  SdkServices::Install(failing);
  LogCapture log;
  FireBaseTool::Init();
  EXPECT_FALSE(FireBaseTool::isAvailable);
  EXPECT_EQ(failing->defaultAppFetches, 0);
  bool sawError = false;
  // Both level and text must match in one line; |= keeps an earlier match when later lines differ.
  for (auto& l : log.lines)
    sawError |= l.level == engine::LogLevel::Error && l.text == "Could not resolve all Firebase dependencies: UnavailableMissing";
  EXPECT_TRUE(sawError);
  // A later event does not start another check; it is dropped like one sent before the answer.
  TrackerManager::GamelistUI();
  EXPECT_TRUE(failing->events.empty());
}

TEST_F(EventTableTest, AnAvailableAnswerFetchesTheDefaultApp) {
  EXPECT_TRUE(FireBaseTool::isAvailable);
  EXPECT_EQ(analytics->defaultAppFetches, 1);
}

}  // namespace
}  // namespace bd
