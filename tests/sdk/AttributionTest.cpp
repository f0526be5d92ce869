/*
 * Checks the desktop attribution, advertising id and crash reporter services, each within an
 * SdkEnvironment. The identifiers live in its preference store and so survive a restart, while
 * answers arrive only as its time is run forward, not from the call that asks. Conversion data
 * travel as JSON text to a named object in the scene, and the journal files show what the services
 * recorded.
 */
#include <gtest/gtest.h>

#include <regex>

#include "bridge/NativeMessageReceiver.h"
#include "sdk/AppsFlyerTrackerCallbacks.h"
#include "sdk/DesktopAdvertisingIdService.h"
#include "sdk/DesktopAttributionService.h"
#include "sdk/DesktopCrashReporter.h"
#include "sdk/SdkJournal.h"
#include "sdk/SdkTestSupport.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;
using test::SdkEnvironment;

// Stands where the SDK's callback object would be and counts what reaches it.
struct ConversionCounter : engine::Component, NativeMessageReceiver {
  std::vector<std::string> data;
  bool OnNativeMessage(const std::string& method, const std::string& text) override {
    // Returning false marks the method as not handled; only conversion data are kept, so the size
    // of data is the number of deliveries.
    if (method != "onConversionDataSuccess") return false;
    data.push_back(text);
    return true;
  }
};

TEST(AttributionTest, InstallIdIsIssuedOnceAndKeptAcrossRestarts) {
  SdkEnvironment env;
  std::string first;
  {
    // The inner scope destroys run1 before the restart, so run2 cannot take the id from it and has
    // to find it in the store.
    DesktopAttributionService run1;
    EXPECT_EQ(run1.GetAppsFlyerId(), "");  // none before initialisation
    run1.InitSDK("k", "Nobody");
    first = run1.GetAppsFlyerId();
    // Thirteen digits, a hyphen and nineteen digits, 33 characters in all.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]{13}-[0-9]{19}"))) << first;
    EXPECT_TRUE(Json::parse(run1.ConversionDataJson())["is_first_launch"].get<bool>());
  }
  // A restart: the store is opened again from its file.
  std::string path = env.prefs->path();
  // The shared pointer to the store is cleared before the store is destroyed, so it never dangles.
  // The path was copied out earlier because it comes from the store itself.
  engine::PreferenceStore::SetCurrent(nullptr);
  env.prefs.reset();
  env.prefs = std::make_unique<engine::PreferenceStore>(path);
  engine::PreferenceStore::SetCurrent(env.prefs.get());
  DesktopAttributionService run2;
  run2.InitSDK("k", "Nobody");
  EXPECT_EQ(run2.GetAppsFlyerId(), first);
  Json conversion = Json::parse(run2.ConversionDataJson());
  EXPECT_FALSE(conversion["is_first_launch"].get<bool>());
  EXPECT_EQ(conversion["af_status"], "Organic");
  EXPECT_FALSE(conversion["install_time"].get<std::string>().empty());
}

TEST(AttributionTest, AnotherInstallGetsAnotherId) {
  std::string a, b;
  {
    // This environment ends with its block, so the second one starts without the first id. Both
    // runs pass the same arguments, so the difference cannot come from them.
    SdkEnvironment env;
    DesktopAttributionService s;
    s.InitSDK("k", "Nobody");
    a = s.GetAppsFlyerId();
  }
  {
    SdkEnvironment env;
    DesktopAttributionService s;
    s.InitSDK("k", "Nobody");
    b = s.GetAppsFlyerId();
  }
  EXPECT_NE(a, b);
}

TEST(AttributionTest, ConversionDataArrivesOnceShortlyAfterInit) {
  SdkEnvironment env;
  auto* counter = env.Active().CreateObject("Callbacks")->AddComponent<ConversionCounter>();
  DesktopAttributionService s;
  s.InitSDK("k", "Callbacks");
  s.InitSDK("k", "Callbacks");  // a second initialisation delivers nothing more
  env.Run(0.4f);
  EXPECT_TRUE(counter->data.empty());
  // Delivery falls between 0.4 and 0.6 seconds of run time; the two seconds run later show that it
  // is not repeated.
  env.Run(0.2f);
  ASSERT_EQ(counter->data.size(), 1u);
  Json j = Json::parse(counter->data[0]);
  EXPECT_EQ(j["af_status"], "Organic");
  EXPECT_TRUE(j["is_first_launch"].get<bool>());
  env.Run(2.0f);
  EXPECT_EQ(counter->data.size(), 1u);

  auto lines = test::ReadJsonLines(SdkJournal::PathOf(SdkJournal::kAttributionFile));
  int inits = 0, conversions = 0;
  for (auto& l : lines) {
    ASSERT_TRUE(l["time"].is_number_integer());
    // The comparison adds 1 when it holds. Both InitSDK calls are recorded, though just one leads
    // to a delivery.
    inits += l["call"] == "init";
    conversions += l["call"] == "conversion_data";
    // The quotes are part of the search, since a bare k could turn up inside any other word.
    EXPECT_EQ(l.dump().find("\"k\""), std::string::npos);  // the key itself is never recorded
  }
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(conversions, 1);
}

TEST(AttributionTest, TheCallbackObjectHandsTheStatusToThePlayerData) {
  SdkEnvironment env;
  APIManager* api = env.Active().CreateObject("APIManager")->AddComponent<APIManager>();
  // One frame lets APIManager start before the receiver hands it data.
  env.Frame();
  auto* receiver = env.Active().CreateObject("AppsFlyerTrackerCallbacks")->AddComponent<AppsFlyerTrackerCallbacks>();
  receiver->onConversionDataSuccess(R"({"is_first_launch":false,"install_time":"t","af_status":"Non-organic","media_source":"x"})");
  EXPECT_EQ(api->playerData.Organic(), "Non-organic");
  EXPECT_EQ(api->playerData.Media_source(), std::optional<std::string>("x"));
  // Text that is no JSON changes nothing.
  receiver->onConversionDataSuccess("garbage");
  EXPECT_EQ(api->playerData.Organic(), "Non-organic");
  EXPECT_FALSE(receiver->OnNativeMessage("onSomethingElse", ""));
  // The result says whether the method name is known, so a reported failure still counts as
  // handled.
  EXPECT_TRUE(receiver->OnNativeMessage("onConversionDataFail", "no data"));
}

TEST(AttributionTest, AdvertisingIdIsStableAndAnsweredLater) {
  SdkEnvironment env;
  DesktopAdvertisingIdService s;
  std::string got;
  int calls = 0;
  EXPECT_TRUE(s.RequestAdvertisingIdentifierAsync([&](const std::string& id, bool enabled, const std::string& err) {
    got = id;
    ++calls;
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(err.empty());
  }));
  // Refused, as it brings no callback; the count of 1 below shows that the earlier request is
  // still answered.
  EXPECT_FALSE(s.RequestAdvertisingIdentifierAsync(nullptr));
  env.Run(0.3f);
  EXPECT_EQ(calls, 0);
  env.Run(0.3f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, DesktopAdvertisingIdService::Identifier());
  // The id is kept under kKey, which is what makes it stable from run to run.
  EXPECT_EQ(env.prefs->GetString(DesktopAdvertisingIdService::kKey), got);
}

TEST(AttributionTest, CrashReporterRecordsHandledErrors) {
  SdkEnvironment env;
  DesktopCrashReporter c;
  c.Init("a1b2c3d4e5");
  c.ReportHandledError("Network Response Error", "detail text");
  auto lines = test::ReadJsonLines(SdkJournal::PathOf(SdkJournal::kCrashFile));
  // Init writes the first line and the error the second. The error line repeats the app id given
  // to Init, so Init has to come first.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["call"], "handled_error");
  EXPECT_EQ(lines[1]["message"], "Network Response Error");
  EXPECT_EQ(lines[1]["detail"], "detail text");
  EXPECT_EQ(lines[1]["app_id"], "a1b2c3d4e5");
}

}  // namespace
}  // namespace bd
