// Player data, server configuration and the configuration assets.
#include <gtest/gtest.h>

#include "data/ConfigManager.h"
#include "data/ServerConfigData.h"
#include "data/ServerPlayerData.h"
#include "engine/core/Engine.h"
#include "engine/platform/Resources.h"
#include "game/GameData.h"
#include "net/APIManager.h"
#include "net/NetTestSupport.h"
#include "persistence/PlayerInfo.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;


// One row of the table: the statuses of the records in list order, the argument for
// CheckGameRecord, and the game it should pick. Records are numbered from 1 in that order, so
// expectedGameId is also the position in statuses and 0 is free to mean that nothing is picked.
struct CheckCase {
  const char* name;
  std::vector<int> statuses;
  bool continueGame;
  int expectedGameId;  // 0: none
};

class CheckGameRecordTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckGameRecordTest, PicksTheRecordToActOn) {
  const auto& c = GetParam();
  Json a = Json::array();
  int id = 1;
  // Statuses {5, 1} become game 5 under id 1 and status 1 under id 2; the ids follow the list, not
  // the status.
  for (int s : c.statuses) a.push_back(Json{{"mine", {{"status", s}, {"game_id", id++}}}});
  ServerPlayerData pd;
  pd.SetGameRecord(a);
  auto m = pd.CheckGameRecord(c.continueGame);
  // Null is a regular answer here, so it is checked apart from the rows that go on to read mine.
  if (c.expectedGameId == 0) {
    EXPECT_EQ(m, nullptr);
  } else {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mine->game_id, c.expectedGameId);
  }
}

// When continuing, a record with status 0 or 1 wins even if it stands later in the list: {5, 1}
// gives game 2 and {6, 0} gives game 2 as well. When not continuing, {5, 1} gives game 1. Statuses
// {3, 4} give game 1 when continuing and nothing otherwise. The last argument turns each row's
// name into part of the test's name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, CheckGameRecordTest,
                         ::testing::Values(CheckCase{"UnfinishedFirstWhenContinuing", {5, 1}, true, 2},
                                           CheckCase{"SettledWhenNotContinuing", {5, 1}, false, 1},
                                           CheckCase{"NothingToDo", {3, 4}, false, 0},
                                           CheckCase{"AwaitingScoreWhenContinuing", {3, 4}, true, 1},
                                           CheckCase{"EmptyContinuing", {}, true, 0},
                                           CheckCase{"EmptyNotContinuing", {}, false, 0},
                                           CheckCase{"StatusZeroIsUnfinished", {6, 0}, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServerPlayerDataTest, RecordsThatAreNoRecordsAreKeptAsNullAndSkipped) {
  ServerPlayerData pd;
  // Two kinds of unusable entry come first: 7 is no object and is stored as null, while {"win":1}
  // decodes but has no player side. CheckGameRecord has to step over both to reach game 9.
  Json a = Json::parse(R"([7,{"win":1},{"mine":{"status":5,"game_id":9}}])");
  pd.SetGameRecord(a);
  // The null keeps its place, so the stored list stays as long as the one the server sent.
  ASSERT_EQ(pd.gameRecordData.size(), 3u);
  EXPECT_EQ(pd.gameRecordData[0], nullptr);
  EXPECT_TRUE(pd.gameRecordDataIsNew);
  // With no unfinished record in the list, a status of 5 is picked even when continuing.
  EXPECT_EQ(pd.CheckGameRecord(true)->mine->game_id, 9);
  // A new list replaces the old one; an empty reply therefore clears it.
  pd.SetGameRecord(Json::array());
  EXPECT_TRUE(pd.gameRecordData.empty());
}

TEST(ServerPlayerDataTest, MatchSetsTheCurrentGame) {
  ServerPlayerData pd;
  auto m = std::make_shared<MatchInfo>(MatchInfo::FromJson(Json::parse(R"({"mine":{"game_id":57}})")));
  pd.SetMatchInfoData(m);
  // The id is taken from the match's player side when the match is set, so no separate call is
  // needed.
  EXPECT_EQ(pd.CurrentGameID(), 57);
  pd.SetMatchInfoData(std::make_shared<MatchInfo>());  // no player side: the game stays
  EXPECT_EQ(pd.CurrentGameID(), 57);
}

TEST(ServerPlayerDataTest, GameParamAndScoreAreCreatedOnceOnFirstRead) {
  ServerPlayerData pd;
  // The field itself can be null; the accessor of nearly the same name creates the object, so code
  // that reads the field directly must check it.
  EXPECT_EQ(pd.currentGameParam, nullptr);
  pd.CurrentGameParam().levelKnifeConfig = 4;
  // The value written through the first reference is still there, so the second call returned the
  // stored object and did not make a fresh one.
  EXPECT_EQ(pd.CurrentGameParam().levelKnifeConfig, 4);
  pd.CurrentGameScore().comboScore = 3;
  EXPECT_EQ(&pd.CurrentGameScore(), pd.currentGameScore.get());
}

TEST(ServerPlayerDataTest, AttributionStatus) {
  ServerPlayerData pd;
  EXPECT_TRUE(pd.IsOrganicLimitRate());  // "NONE" before any attribution
  // The first argument tells which side reports: 1 sets the attribution status, while 2 in the
  // next test sets the server's.
  pd.SetOrganic(1, "Non-organic", "x");
  EXPECT_EQ(pd.Organic(), "Non-organic");
  EXPECT_EQ(pd.Media_source(), std::optional<std::string>("x"));
  EXPECT_FALSE(pd.IsOrganicLimitRate());
  pd.SetOrganic(1, "Organic", std::nullopt);
  EXPECT_EQ(pd.Organic(), "Organic");
  // The second report has no media source, and that leaves the earlier "x" in place while the
  // status changes.
  EXPECT_EQ(pd.Media_source(), std::optional<std::string>("x"));
  EXPECT_TRUE(pd.IsOrganicLimitRate());
}

TEST(ServerPlayerDataTest, ServerStatusAloneDecidesNothing) {
  ServerPlayerData pd;
  pd.SetOrganic(2, "Non-organic", std::nullopt);
  EXPECT_EQ(pd.ServerOrganic, std::optional<std::string>("Non-organic"));
  // The server's status is stored, but the combined answer stays "NONE" until an attribution has
  // come in.
  EXPECT_EQ(pd.Organic(), "NONE");
  pd.SetOrganic(1, std::nullopt, std::nullopt);  // an empty status counts as "NONE", not "Non-organic"
  EXPECT_EQ(pd.AttributionOrganic, std::optional<std::string>("NONE"));
  // Attribution is now "NONE" and the server still says "Non-organic", yet the result is
  // "Organic": the server's word does not override an attribution that lacks a status.
  EXPECT_EQ(pd.Organic(), "Organic");
}

TEST(ServerPlayerDataTest, ForwardersReadTheLoginRecord) {
  ServerPlayerData pd;
  EXPECT_EQ(pd.PlayerNick(), "");  // before a login: defaults, no crash
  pd.loginData = std::make_shared<LoginResponce>(LoginResponce::FromJson(
      Json::parse(R"({"user_id":4,"email":"a@b.invalid","name":"Ann","show_guide":1,"balance":{"money":1.5,"chips":7}})")));
  EXPECT_EQ(pd.PlayerID(), 4);
  EXPECT_EQ(pd.PlayerEmail(), "a@b.invalid");
  // Gold comes from the balance's chips and Money from its money.
  EXPECT_EQ(pd.Gold(), 7);
  EXPECT_DOUBLE_EQ(pd.Money(), 1.5);
  EXPECT_TRUE(pd.IsNewPlayerGuide());
  // The setter writes through to the login record, where the flag is an integer, so false is
  // stored as 0.
  pd.SetIsNewPlayerGuide(false);
  EXPECT_EQ(pd.loginData->show_guide, 0);
}

TEST(ServerPlayerDataTest, TakingALoginStoresTokenAndBalances) {
  test::TempStores stores;
  ServerPlayerData pd;
  std::vector<std::string> calls;
  // The callbacks are static and capture the local list by reference. They are cleared right after
  // the login is taken, because a later call from another test would otherwise write to a list
  // that no longer exists.
  ServerPlayerData::headChanged = [&] { calls.push_back("head"); };
  ServerPlayerData::nickChanged = [&] { calls.push_back("nick"); };
  pd.SetLoginData(std::make_shared<LoginResponce>(LoginResponce::FromJson(
      Json::parse(R"({"authorization":"tok-1","balance":{"money":2.25,"chips":410}})"))));
  ServerPlayerData::headChanged = nullptr;
  ServerPlayerData::nickChanged = nullptr;
  EXPECT_EQ(PlayerInfo::PlayerAuth(), "tok-1");
  EXPECT_EQ(GameData::Gold(), 410);
  EXPECT_FLOAT_EQ(GameData::Money(), 2.25f);
  // Both listeners run once for a login, the head before the nick.
  EXPECT_EQ(calls, (std::vector<std::string>{"head", "nick"}));
}

TEST(ServerConfigDataTest, RoomLookup) {
  ServerConfigData cfg;
  // A lookup before any configuration has been taken gives null, so callers need not check for one
  // first.
  EXPECT_EQ(cfg.GetRoomItem(1), nullptr);
  cfg.Init(Json::parse(R"({"room":[{"id":1,"title":"A"},{"id":1,"title":"B"},{"id":2,"title":"C"}]})"));
  ASSERT_TRUE(cfg.GetRoomItem(1));
  // Rooms A and B share id 1; the lookup returns the one that comes first in the list.
  EXPECT_EQ(cfg.GetRoomItem(1)->title, "A");
  EXPECT_EQ(cfg.GetRoomItem(3), nullptr);
  EXPECT_TRUE(cfg.IsValidForMoney());
  // The room handed out is the configuration's own and outlives a newer configuration.
  auto room = cfg.GetRoomItem(2);
  cfg.Init(Json::parse(R"({"room":[]})"));
  EXPECT_EQ(room->title, "C");
  EXPECT_EQ(cfg.GetRoomItem(2), nullptr);
}

TEST(ServerConfigDataTest, ConfigurationThatIsNoObjectLeavesNoData) {
  ServerConfigData cfg;
  cfg.Init(Json::parse("[1]"));
  // The array is refused as a whole, and the room lookup below has to cope with the null it leaves
  // behind.
  EXPECT_EQ(cfg.ConfigData(), nullptr);
  EXPECT_EQ(cfg.GetRoomItem(1), nullptr);
}

TEST(ConfigManagerTest, LoadsTheShippedAssets) {
  engine::Engine eng;
  // No frame is run before the reads below, so the assets must be loaded while the component is
  // being added.
  auto* cm = eng.Scenes().ActiveScene()->CreateObject("ConfigManager")->AddComponent<ConfigManager>();
  ASSERT_EQ(ConfigManager::Instance, cm);
  const auto& g = cm->GlobleGameInfo();
  // The checks are bounds, not exact values, so the shipped numbers can be tuned without touching
  // this test as long as they stay in range.
  EXPECT_GT(g.total_level_time, 0);
  EXPECT_GT(g.knife_score_factor, 0);
  EXPECT_GT(g.max_combo_count, 0);
  EXPECT_GT(g.combo_time, 0);
  EXPECT_GE(g.withdraw_fee_amount, 0);
  ASSERT_TRUE(cm->ArenaRoomCfgs());
  EXPECT_FALSE(cm->ArenaRoomCfgs()->roomCfgs.empty());
  ASSERT_TRUE(cm->GetBaseCfg(1));
  EXPECT_EQ(cm->GetBaseCfg(999), nullptr);
  // A second manager is a duplicate and goes away.
  eng.Scenes().ActiveScene()->CreateObject("Again")->AddComponent<ConfigManager>();
  // The frame gives the engine the chance to remove the duplicate; Instance must still point to
  // the first manager afterwards.
  eng.Step(1.0f / 60.0f);
  EXPECT_EQ(ConfigManager::Instance, cm);
}

TEST(ConfigManagerTest, ServerRoomsBecomeArenaItems) {
  test::TempStores stores;
  engine::Engine eng;
  auto* api = eng.Scenes().ActiveScene()->CreateObject("APIManager")->AddComponent<APIManager>();
  auto* cm = eng.Scenes().ActiveScene()->CreateObject("ConfigManager")->AddComponent<ConfigManager>();
  eng.Step(1.0f / 60.0f);
  // Room 5 has an empty reward list, from which no ArenaRoomItem can be built. Room 4 appears
  // twice with different currencies, which shows below which of the two a lookup finds.
  api->ConfigMgr().Init(Json::parse(R"({"room":[{"id":4,"fee_currency":"money","reward_amount":[18]},
    {"id":5,"reward_amount":[]},{"id":4,"fee_currency":"chips","reward_amount":[1]}]})"));
  cm->InitArenaRoom_server();
  ASSERT_EQ(cm->arenaRoomCfgs_server.size(), 2u);  // the room without a reward is left out
  // The first room 4 pays in money and the second in chips, so money means that the earlier entry
  // wins.
  EXPECT_EQ(cm->GetArenaRoomCfg(4)->type, CurrencyType::money);
  EXPECT_EQ(cm->GetArenaRoomCfg(5), nullptr);
  cm->InitArenaRoom_server();  // appends, as designed
  // Two usable rooms added twice make four. Code that wants a fresh list has to empty it before
  // calling again.
  EXPECT_EQ(cm->arenaRoomCfgs_server.size(), 4u);
}

TEST(ConfigManagerTest, MissingAssetsGiveNullsNotCrashes) {
  engine::Engine eng;
  // The asset root is shared by the whole process, so it is saved here and put back as soon as the
  // manager has tried to load; tests that run later need the real folder.
  std::string root = engine::Resources::Root();
  engine::Resources::SetRoot("/nonexistent-bd-assets");
  auto* cm = eng.Scenes().ActiveScene()->CreateObject("ConfigManager")->AddComponent<ConfigManager>();
  engine::Resources::SetRoot(root);
  // The real root is already back at this point, so a null also shows that reading does not
  // trigger a second attempt to load.
  EXPECT_EQ(cm->ArenaRoomCfgs(), nullptr);
  EXPECT_EQ(cm->GetBaseCfg(1), nullptr);
  // The game info can be read even when its asset is missing and then holds zeros, unlike the room
  // and base configurations, which are null.
  EXPECT_EQ(cm->GlobleGameInfo().total_level_time, 0);
}

}  // namespace
}  // namespace bd
