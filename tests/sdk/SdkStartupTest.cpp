/*
 * Follows SDK start-up from the settings through SDKManagers::Init to the services and their
 * journals. The settings have to be applied and the services installed before Init, which does its
 * work once per process. Recording services show the order and arguments of the calls; in one test
 * the desktop services show what ends up in the journals and player data. The advertising id and
 * the conversion data arrive after Init has returned and update GameDeviceInfo and APIManager.
 * Settings are static, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <regex>

#include "persistence/PlayerInfo.h"
#include "sdk/AppsFlayerTool.h"
#include "sdk/AppsFlyerTrackerCallbacks.h"
#include "sdk/DesktopAttributionService.h"
#include "sdk/SdkJournal.h"
#include "sdk/SdkTestSupport.h"
#include "sdk/SdkWiring.h"
#include "net/NetworkManager.h"
#include "ui/LocalizationManager.h"
#include "util/GameTool.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;
using test::LogCapture;
using test::SdkEnvironment;

// Settings of a test run; the analytics and game servers point at a closed port.
void ApplyTestSettings(test::TempDir& assets, bool withInitKey) {
  // Clears what an earlier call applied. Without it, the test that leaves out attribution_init_key
  // would still find the one set by the fixture.
  ConstantsTool::Reset();
  Json s = Json::object();
  s["is_test"] = true;
  s["server_url_test"] = "http://127.0.0.1:9/api/";
  s["general_base_url_test"] = "http://127.0.0.1:9/";
  s["auth_key"] = "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja";
  s["bundle_id"] = "com.bladeduel.game";
  // The order matters: the first entry is the developer key, the second the app id.
  s["attribution_keys"] = {"DevKeyFirst00000000001", "com.bladeduel.game.test"};
  if (withInitKey) s["attribution_init_key"] = "DevKeySecond0000000002";
  s["crash_reporter_app_id"] = "a1b2c3d4e5";
  ConstantsTool::Apply(s);
  // The file holds the same values as those just applied, so reading it from the resource root
  // changes nothing. The temporary stream closes at the end of the statement, so the file is
  // complete before the root is set.
  std::ofstream(assets.File("settings.json")) << s.dump();
  engine::Resources::SetRoot(assets.path.string());
}

class SdkStartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ApplyTestSettings(assets, true); }
  void TearDown() override { ConstantsTool::Reset(); }
  // Must outlive the test body, because the resource root points into it.
  test::TempDir assets;
};

TEST_F(SdkStartupTest, InitRunsItsStepsInOrderOncePerProcess) {
  SdkEnvironment env;
  // All four recorders append to this one list, since separate lists could not show the order
  // between services.
  auto calls = std::make_shared<std::vector<std::string>>();
  auto analytics = std::make_shared<test::RecordingAnalytics>(calls);
  auto attribution = std::make_shared<test::RecordingAttribution>(calls);
  auto crash = std::make_shared<test::RecordingCrash>(calls);
  auto advertising = std::make_shared<test::RecordingAdvertising>(calls);
  SdkServices::Install(analytics);
  SdkServices::Install(attribution);
  SdkServices::Install(crash);
  SdkServices::Install(advertising);
  LogCapture log;

  // The test creates no such object itself: Instance supplies it, and a second call returns the
  // same one.
  SDKManagers* sdk = SDKManagers::Instance();
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(sdk->gameObject()->name(), "_SDKManagers");
  EXPECT_EQ(SDKManagers::Instance(), sdk);
  sdk->Init();

  // The app id and both keys come from the settings. Game_start can only be recorded because
  // analytics.check came earlier, as events sent before the answer are dropped.
  const std::vector<std::string> expected = {
      "advertising.request",
      "analytics.check",
      "attribution.key:DevKeyFirst00000000001",
      "attribution.app:com.bladeduel.game.test",
      "attribution.init:DevKeySecond0000000002:AppsFlyerTrackerCallbacks",
      "attribution.debug:off",
      "crash.debug:off",
      "crash.init:a1b2c3d4e5",
      "crash.handler",
      "analytics.event:Game_start",
  };
  EXPECT_EQ(*calls, expected);
  EXPECT_TRUE(SDKManagers::isInit);
  EXPECT_TRUE(log.Has("***************所有初始化三方库调用完成***************"));
  EXPECT_TRUE(log.Has(">>>>>完成初始化AppsFlayer:com.bladeduel.game.test"));
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 1);
  EXPECT_NE(PlayerInfo::UserLastLoginTime(), "0");
  ASSERT_NE(iOSToolManager::Instance(), nullptr);  // the bridge object exists from start-up on
  EXPECT_NE(engine::Engine::Get().Scenes().PersistentScene().Find("iOSUtil"), nullptr);
  // The attribution service is given this name in its init call and sends the conversion data to
  // the object that bears it, so the two must agree.
  EXPECT_NE(engine::Engine::Get().Scenes().PersistentScene().Find("AppsFlyerTrackerCallbacks"), nullptr);
  EXPECT_NE(NetworkManager::Instance, nullptr);  // no scene held them: made by the start-up
  EXPECT_NE(LocalizationManager::Instance, nullptr);

  // A later panel manager's start does nothing more.
  sdk->Init();
  SDKManagers::Instance()->Init();
  // Comparing the whole list again catches a repeat of any step; the login count shows that the
  // day is not counted twice either.
  EXPECT_EQ(*calls, expected);
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 1);
}

TEST_F(SdkStartupTest, WithoutASecondKeyTheFirstInitialisesTheSdk) {
  // Replaces the fixture's settings, this time without the separate init key, so InitKey falls
  // back to the first entry of attribution_keys.
  ApplyTestSettings(assets, false);
  EXPECT_EQ(AppsFlayerTool::InitKey(), "DevKeyFirst00000000001");
}

TEST_F(SdkStartupTest, TheAdvertisingIdArrivesLaterAndTriggersTheIdentifierReport) {
  SdkEnvironment env;
  auto advertising = std::make_shared<test::RecordingAdvertising>();
  auto attribution = std::make_shared<test::RecordingAttribution>();
  // Set before Init, so that the recorder already has an id when GetAttributionId asks for it.
  attribution->id = "1767225600000-1234567890123456789";
  SdkServices::Install(advertising);
  SdkServices::Install(attribution);
  SdkServices::Install(std::make_shared<test::RecordingAnalytics>());
  SdkServices::Install(std::make_shared<test::RecordingCrash>());
  APIManager* api = env.Active().CreateObject("APIManager")->AddComponent<APIManager>();
  env.Frame();  // its start
  PlayerInfo::SetPlayerAuth("token-for-test");

  SDKManagers::Instance()->Init();
  // Until the service answers, the id is this placeholder and no identifier report has been sent.
  EXPECT_EQ(GameDeviceInfo::IDFA(), "id_fa");
  EXPECT_FALSE(GameDeviceInfo::idfaEnabled);
  EXPECT_FALSE(api->isPostIDFA);
  // The recorder keeps the callback from Init and does not answer it, which lets the test choose
  // the moment.
  ASSERT_TRUE(advertising->pending);

  LogCapture log;
  // Tracking is reported as off and an error text is passed, yet the id is still taken over and
  // the report goes out.
  advertising->pending("6D92078A-8246-4BA4-AE5B-76104861E7DC", false, "tracking limited");
  EXPECT_EQ(GameDeviceInfo::IDFA(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
  EXPECT_TRUE(GameDeviceInfo::idfaEnabled);  // whatever the tracking flag says
  EXPECT_TRUE(log.Has(">>>>>获取IDFA返回: 6D92078A-8246-4BA4-AE5B-76104861E7DC"));
  EXPECT_TRUE(api->isPostIDFA);  // the client sent the identifier report
  EXPECT_EQ(GameTool::GetAttributionId(), "1767225600000-1234567890123456789");
  // The token set above must not show up in the log, even though the report was sent with it in
  // place.
  EXPECT_FALSE(log.Contains("token-for-test"));
}

TEST_F(SdkStartupTest, DesktopServicesRecordTheStartAndDeliverAttribution) {
  SdkEnvironment env;
  APIManager* api = env.Active().CreateObject("APIManager")->AddComponent<APIManager>();
  env.Frame();
  // No recorders are installed in this test, so Init works with the services of the environment,
  // which write the journals read below.
  SDKManagers::Instance()->Init();
  EXPECT_EQ(GameTool::GetAttributionId().size(), 33u);  // the install id is known at once
  EXPECT_EQ(api->playerData.AttributionOrganic, std::nullopt);
  // Long enough for both delayed answers, the conversion data and the advertising id, which each
  // take less than 0.6 seconds.
  env.Run(1.0f);
  EXPECT_EQ(api->playerData.AttributionOrganic, std::optional<std::string>("Organic"));
  EXPECT_EQ(api->playerData.Organic(), "Organic");
  EXPECT_TRUE(GameDeviceInfo::idfaEnabled);
  // The form of a random UUID, version 4, in capitals: the third group starts with 4 and the
  // fourth with 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(GameDeviceInfo::idfa, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));

  auto analytics = test::ReadJsonLines(SdkJournal::PathOf(SdkJournal::kAnalyticsFile));
  bool started = false;
  // value() with a default gives an empty string where a line lacks the field, so lines of other
  // kinds simply do not match.
  for (auto& l : analytics)
    started |= l.value("call", "") == "log_event" && l.value("name", "") == "Game_start" && l.value("value", "") == "null";
  EXPECT_TRUE(started);
  auto crashes = test::ReadJsonLines(SdkJournal::PathOf(SdkJournal::kCrashFile));
  ASSERT_GE(crashes.size(), 2u);
  // Init is the second line because the debug setting comes before it in the start-up order.
  EXPECT_EQ(crashes[1].value("call", ""), "init");
  EXPECT_EQ(crashes[1].value("app_id", ""), "a1b2c3d4e5");
  std::string attribution = test::ReadAll(SdkJournal::PathOf(SdkJournal::kAttributionFile));
  EXPECT_EQ(attribution.find("DevKey"), std::string::npos);  // developer keys are not written out
  // Shows that the journal has content; an empty file would pass the check for the keys as well.
  EXPECT_NE(attribution.find("conversion_data"), std::string::npos);
}

TEST_F(SdkStartupTest, WiringConnectsTheClientHooks) {
  SdkEnvironment env;
  auto analytics = std::make_shared<test::RecordingAnalytics>();
  SdkServices::Install(analytics);
  // Needed before the hooks are called, since events are dropped until the dependency answer is
  // in.
  FireBaseTool::Init();
  SdkWiring::Install();
  auto& h = APIManager::hooks();
  h.trackStartGame();
  h.trackTutorialGameEnter();
  // The suffix rule applies through the hooks too: 2 gives Battle_enter_1, while 5 below stays
  // Battle_complete_5.
  h.trackBattleEnter(2);
  h.trackTutorialGameComplete();
  h.trackBattleComplete(5);
  std::vector<std::string> names;
  for (auto& e : analytics->events) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Game_enter", "Tutorial_game_enter", "Battle_enter_1",
                                             "Tutorial_game_complete", "Battle_complete_5"}));
  EXPECT_FALSE(h.idfaEnabled());
  GameDeviceInfo::idfa = "X";
  GameDeviceInfo::idfaEnabled = true;
  // The hooks read GameDeviceInfo when called, not when installed, so values set after Install are
  // seen.
  EXPECT_TRUE(h.idfaEnabled());
  EXPECT_EQ(h.idfa(), "X");
  h.sendAnalyticsLogin();  // no analytics client: nothing to do, nothing breaks
}

}  // namespace
}  // namespace bd
