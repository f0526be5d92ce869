/*
 * Follows a location lookup from the request to the game's callbacks. Setup sends the request to
 * the installed INativePlatform, and the answer comes back later as a named message to the iOSUtil
 * object, where iOSLocationManager stores the placemark and calls the success or failure callback.
 * Some tests let DesktopNative answer while frames run, some record the outgoing calls, and others
 * deliver messages or call the handlers directly. Each test builds its own SdkEnvironment before
 * touching the singleton.
 */
#include <gtest/gtest.h>

#include "bridge/DesktopNative.h"
#include "bridge/NativeMessageQueue.h"
#include "bridge/iOSLocationManager.h"
#include "sdk/SdkTestSupport.h"

namespace bd {
namespace {

using test::LogCapture;
using test::RecordingNative;
using test::SdkEnvironment;

// Counts the callbacks of one lookup. StartLookup captures it by reference, so it has to outlive
// every frame in which an answer may arrive.
struct Outcome {
  int success = 0;
  int failed = 0;
};

// The callbacks may be set after Setup because the answer does not arrive inside that call but in
// a later frame.
iOSLocationManager* StartLookup(Outcome& o) {
  iOSLocationManager* loc = iOSLocationManager::Instance();
  loc->Setup();
  loc->m_successCallback = [&o] { ++o.success; };
  loc->m_failedCallback = [&o] { ++o.failed; };
  return loc;
}

TEST(LocationBridgeTest, InstanceLivesOnOnePersistentiOSUtilObject) {
  SdkEnvironment env;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  ASSERT_NE(loc, nullptr);
  // Messages from native code are addressed by this object name, as in the Deliver calls further
  // down, so renaming the object would cut them off.
  EXPECT_EQ(loc->gameObject()->name(), "iOSUtil");
  EXPECT_EQ(iOSLocationManager::Instance(), loc);
  iOSToolManager* tool = iOSToolManager::Instance();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->gameObject(), loc->gameObject());  // both components on the one object

  env.engine->Scenes().Register("Next", [](engine::Scene&) {});
  env.engine->Scenes().LoadScene("Next");
  env.Frame();
  EXPECT_EQ(iOSLocationManager::Instance(), loc);  // survived the load
}

TEST(LocationBridgeTest, AfterTheInstanceIsDestroyedAccessAnswersNone) {
  SdkEnvironment env;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  engine::Destroy(loc->gameObject());
  env.Frame();
  // Destroying the object raises this flag, and from then on Instance gives null instead of
  // building a new object.
  EXPECT_TRUE(iOSLocationManager::isQuit);
  EXPECT_EQ(iOSLocationManager::Instance(), nullptr);
}

TEST(LocationBridgeTest, SetupAsksNativeCodeForThreeKilometreAccuracy) {
  SdkEnvironment env;
  auto native = std::make_shared<RecordingNative>();
  INativePlatform::Install(native);
  iOSLocationManager::Instance()->Setup();
  // Creating the instance asks native code for nothing; the one call comes from Setup.
  ASSERT_EQ(native->calls.size(), 1u);
  EXPECT_EQ(native->calls[0].first, "SetupLocation");
  EXPECT_EQ(native->calls[0].second, R"({"accuracy":6,"distance":3000.0})");
  iOSLocationManager::IOSGetLocation();
  iOSLocationManager::IOSStartUpdateLocation();
  iOSLocationManager::IOSStopUpdateLocation();
  EXPECT_EQ(iOSLocationManager::IOSGetUpdateLocation(), "update");
  // Setup, get, start and stop make four; the IOSGetUpdateLocation query leaves no entry in the
  // record.
  ASSERT_EQ(native->calls.size(), 4u);
  EXPECT_EQ(native->calls[1].first, "GetLocation");
  EXPECT_EQ(native->calls[3].first, "StopUpdateLocation");
}

TEST(LocationBridgeTest, DesktopAnswersWithTheConfiguredCountryAfterTheDelay) {
  SdkEnvironment env;
  INativePlatform::Install(std::make_shared<DesktopNative>("us"));
  Outcome o;
  iOSLocationManager* loc = StartLookup(o);
  EXPECT_EQ(loc->locationCLPlacemark, nullptr);  // not before the answer
  // The answer is due between 0.2 s and 0.4 s, so the first run must end without it and the second
  // must bring it.
  env.Run(0.2f);
  EXPECT_EQ(o.success, 0);
  EXPECT_EQ(loc->locationCLPlacemark, nullptr);
  env.Run(0.2f);
  EXPECT_EQ(o.success, 1);
  EXPECT_EQ(o.failed, 0);
  ASSERT_NE(loc->locationCLPlacemark, nullptr);
  // The platform was configured with "us"; the code comes back in capitals, with the country's
  // full name beside it.
  EXPECT_EQ(loc->locationCLPlacemark->ISOcountryCode, "US");
  EXPECT_EQ(loc->locationCLPlacemark->country, "United States");
  env.Run(1.0f);
  EXPECT_EQ(o.success, 1);  // one answer per request
}

TEST(LocationBridgeTest, LocationNoneAnswersWithAFailure) {
  SdkEnvironment env;
  LogCapture log;
  INativePlatform::Install(std::make_shared<DesktopNative>("none"));
  Outcome o;
  iOSLocationManager* loc = StartLookup(o);
  env.Run(0.5f);
  EXPECT_EQ(o.success, 0);
  EXPECT_EQ(o.failed, 1);
  EXPECT_EQ(loc->locationCLPlacemark, nullptr);
  EXPECT_TRUE(log.Contains(">>>>>LocationManagerDidFailWithError: "));
  EXPECT_TRUE(log.Contains("location not permitted"));
}

TEST(LocationBridgeTest, ANonCountryLocationSettingFailsLikeNone) {
  SdkEnvironment env;
  LogCapture log;
  auto native = std::make_shared<DesktopNative>("Narnia");
  // The setting is judged in the constructor, which is why the log capture has to exist before the
  // platform is made.
  EXPECT_FALSE(native->HasPlace());
  EXPECT_TRUE(log.Contains("no two-letter country code"));
  INativePlatform::Install(native);
  Outcome o;
  StartLookup(o);
  env.Run(0.5f);
  EXPECT_EQ(o.failed, 1);
}

TEST(LocationBridgeTest, TheDefaultNativeSideAnswersUS) {
  SdkEnvironment env;
  Outcome o;
  iOSLocationManager* loc = StartLookup(o);
  env.Run(0.5f);
  ASSERT_NE(loc->locationCLPlacemark, nullptr);
  EXPECT_EQ(loc->locationCLPlacemark->ISOcountryCode, "US");
}

TEST(LocationBridgeTest, ALaterCallerReplacesTheCallbacks) {
  SdkEnvironment env;
  Outcome first, second;
  StartLookup(first);
  StartLookup(second);
  env.Run(0.5f);
  EXPECT_EQ(first.success, 0);
  // Each StartLookup sends a request, but there is one slot per callback, read when an answer
  // arrives. By then it holds the second caller's, which gets both answers while the first gets
  // none.
  EXPECT_EQ(second.success, 2);  // both requests answered, both to the last caller
}

TEST(LocationBridgeTest, MessagesStoreReplaceAndSkipMissingCallbacks) {
  SdkEnvironment env;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  // No callbacks set: nothing is called, nothing breaks.
  EXPECT_TRUE(NativeMessageQueue::Deliver("iOSUtil", "ReverseGeocodeLocationSuccess",
                                          R"({"ISOcountryCode":"CA","country":"Canada","locality":"Toronto"})"));
  // The place is stored even though no callback is there to be told.
  ASSERT_NE(loc->locationCLPlacemark, nullptr);
  EXPECT_EQ(loc->locationCLPlacemark->locality, "Toronto");
  EXPECT_TRUE(NativeMessageQueue::Deliver("iOSUtil", "ReverseGeocodeLocationError", "geocoder busy"));
  EXPECT_TRUE(NativeMessageQueue::Deliver("iOSUtil", "LocationManagerDidFailWithError", "denied"));
  EXPECT_TRUE(NativeMessageQueue::Deliver("iOSUtil", "LocationManagerTimeOut", ""));
  // A second place replaces the first.
  NativeMessageQueue::Deliver("iOSUtil", "ReverseGeocodeLocationSuccess", R"({"ISOcountryCode":"GB"})");
  EXPECT_EQ(loc->locationCLPlacemark->ISOcountryCode, "GB");
  // The new message has no locality, and "Toronto" is gone: the record is replaced whole, not
  // merged.
  EXPECT_EQ(loc->locationCLPlacemark->locality, "");
}

TEST(LocationBridgeTest, BothErrorMessagesReachTheFailureCallback) {
  SdkEnvironment env;
  Outcome o;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  loc->RegistSuc([&] { ++o.success; });
  loc->RegistFailed([&] { ++o.failed; });
  loc->ReverseGeocodeLocationError("e1");
  loc->LocationManagerDidFailWithError("e2");
  EXPECT_EQ(o.failed, 2);
  EXPECT_EQ(o.success, 0);
  loc->LocationManagerTimeOut("");
  loc->CLAuthorizationStatus("4");
  EXPECT_EQ(o.failed + o.success, 2);  // neither calls anything
}

TEST(LocationBridgeTest, AnUnreadablePlaceIsAFailedLookup) {
  SdkEnvironment env;
  Outcome o;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  loc->RegistSuc([&] { ++o.success; });
  loc->RegistFailed([&] { ++o.failed; });
  // Text that cannot be parsed goes down the failure path and stores nothing, whereas an empty
  // object "{}" counts as a success in the last test.
  loc->ReverseGeocodeLocationSuccess("not json");
  EXPECT_EQ(loc->locationCLPlacemark, nullptr);
  EXPECT_EQ(o.failed, 1);
  EXPECT_EQ(o.success, 0);
}

TEST(LocationBridgeTest, AuthorizationStatusIsOnlyLogged) {
  struct Case {
    const char* status;
    bool permitted;
  };
  // The status arrives as text. Of these values only "4" and "5" count as permitted, and an empty
  // one does not.
  const Case cases[] = {{"0", false}, {"2", false}, {"3", false}, {"4", true}, {"5", true}, {"", false}};
  SdkEnvironment env;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  for (const Case& c : cases) {
    // A fresh capture for each case, so that a line logged for an earlier status cannot satisfy
    // the check.
    LogCapture log;
    loc->CLAuthorizationStatus(c.status);
    std::string expected = std::string(">>>>>CLAuthorizationStatus: ") + c.status +
                           (c.permitted ? ", location permitted" : ", location not permitted");
    EXPECT_TRUE(log.Has(expected)) << c.status;
    EXPECT_EQ(iOSLocationManager::IsPermitted(c.status), c.permitted) << c.status;
  }
}

TEST(LocationBridgeTest, ACallbackMaySetNewCallbacksWhileItRuns) {
  SdkEnvironment env;
  iOSLocationManager* loc = iOSLocationManager::Instance();
  int later = 0;
  // The assignment replaces the very function that is running. The manager must therefore keep the
  // running one alive, for example by calling a copy, or its captures would be destroyed halfway
  // through.
  loc->m_successCallback = [loc, &later] { loc->m_successCallback = [&later] { ++later; }; };
  loc->ReverseGeocodeLocationSuccess("{}");
  // The first message only installs the inner callback, so the count stays 0; the second message
  // runs it and makes it 1.
  EXPECT_EQ(later, 0);
  loc->ReverseGeocodeLocationSuccess("{}");
  EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace bd
