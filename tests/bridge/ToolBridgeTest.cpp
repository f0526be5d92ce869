/*
 * Checks the bridge between game code and the native side in both directions. Outgoing static
 * calls on iOSToolManager reach whichever INativePlatform is installed, and results come back as
 * named messages to the iOSUtil object, which runs the registered success or failure handlers.
 * RecordingNative shows exactly what was handed over, while DesktopNative stands in for a device
 * and answers by itself. Several tests also hold that card data and client secrets stay out of the
 * log.
 */
#include <gtest/gtest.h>

#include "bridge/DesktopNative.h"
#include "bridge/NativeMessageQueue.h"
#include "bridge/iOSToolManager.h"
#include "sdk/SdkTestSupport.h"

namespace bd {
namespace {

using test::LogCapture;
using test::RecordingNative;
using test::SdkEnvironment;

// Both payment tests repeat these values as literals, one in the expected JSON and one in its log
// search. Change them together: a log search for an outdated number would pass without checking
// anything.
STPCardParams Card() {
  STPCardParams c;
  c.currency = "usd";
  c.number = "4242424242424242";
  c.cvc = "987";
  c.expMonth = 11;
  c.expYear = 2031;
  c.secret = "pi_3Kx_secret_Zz9";
  return c;
}

TEST(ToolBridgeTest, SuccessHandlersRunInTheOrderAdded) {
  SdkEnvironment env;
  iOSToolManager* tool = iOSToolManager::Instance();
  std::vector<std::string> order;
  tool->RegistPaypalSucCallBack([&] { order.push_back("first"); });
  tool->RegistPaypalSucCallBack([&] { order.push_back("second"); });
  // Registered so that a success which also ran the failure handlers would show up as a third
  // entry.
  tool->RegistPaypalFailCallBack([&] { order.push_back("failed"); });
  EXPECT_TRUE(NativeMessageQueue::Deliver("iOSUtil", "OniOSPaypalSucceeded", R"({"amount":500,"currency":"usd"})"));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST(ToolBridgeTest, FailureAndCancellationAreReportedAlike) {
  SdkEnvironment env;
  iOSToolManager* tool = iOSToolManager::Instance();
  int failed = 0, succeeded = 0;
  tool->RegistPaypalFailCallBack([&] { ++failed; });
  tool->RegistPaypalFailCallBack([&] { ++failed; });
  tool->RegistPaypalSucCallBack([&] { ++succeeded; });
  NativeMessageQueue::Deliver("iOSUtil", "OniOSPaypalFailed", "card declined");
  EXPECT_EQ(failed, 2);
  NativeMessageQueue::Deliver("iOSUtil", "OniOSPaypalCancled", "");
  // Handlers stay registered after they run: two handlers and two messages give four calls.
  EXPECT_EQ(failed, 4);
  EXPECT_EQ(succeeded, 0);
}

TEST(ToolBridgeTest, SuccessLogsTheAmountButNeverTheClientSecret) {
  SdkEnvironment env;
  LogCapture log;
  iOSToolManager::Instance()->OniOSPaypalSucceeded(
      R"({"stripeId":"pi_1","clientSecret":"pi_1_secret_abc","amount":1999,"currency":"usd"})");
  EXPECT_TRUE(log.Has(">>>>>OniOSPaypalSucceeded, amount: 1999"));
  EXPECT_FALSE(log.Contains("pi_1_secret_abc"));
}

TEST(ToolBridgeTest, QueriesAndMailGoToTheNativeSide) {
  SdkEnvironment env;
  auto native = std::make_shared<RecordingNative>();
  INativePlatform::Install(native);
  EXPECT_EQ(iOSToolManager::IOSGetLanguage(), "en-GB");
  EXPECT_EQ(iOSToolManager::IOSGetUDID(), "udid-1");
  EXPECT_EQ(iOSToolManager::IOSGetTimeZone(), "Europe/London");
  EXPECT_TRUE(iOSToolManager::IOSIsFullSecreen());
  EXPECT_TRUE(iOSToolManager::IOSIsSystemAvailable("13.0"));
  EXPECT_FALSE(iOSToolManager::IOSIsSystemAvailable("99"));
  iOSToolManager::IOSContactUS("help@example.com", "Hi", "Body \"quoted\"");
  iOSToolManager::IOSPaypalPay(Card());
  // The six queries above are answered without being recorded, so mail is call 0 and the payment
  // is call 1.
  ASSERT_EQ(native->calls.size(), 2u);
  EXPECT_EQ(native->calls[0].second, R"({"mail":"help@example.com","subject":"Hi","body":"Body \"quoted\""})");
  // The card goes to native code whole: it needs every field to charge.
  EXPECT_EQ(native->calls[1].second,
            R"({"currency":"usd","number":"4242424242424242","cvc":"987","expMonth":11,"expYear":2031,)"
            R"("secret":"pi_3Kx_secret_Zz9"})");
}

TEST(ToolBridgeTest, DesktopCardPaymentFailsAndLogsNoCardData) {
  SdkEnvironment env;
  LogCapture log;
  iOSToolManager* tool = iOSToolManager::Instance();
  int failed = 0;
  tool->RegistPaypalFailCallBack([&] { ++failed; });
  iOSToolManager::IOSPaypalPay(Card());
  // The failure must not arrive from inside IOSPaypalPay. It comes back in a later frame, so a
  // caller is never re-entered while it is still starting the payment.
  EXPECT_EQ(failed, 0);
  env.Run(0.5f);
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(log.Contains(">>>>>desktop card payment requested: "));
  // Every captured line is searched, not just the payment line, so a leak from any step of the
  // round trip is caught.
  for (const auto& l : log.lines) {
    EXPECT_EQ(l.text.find("4242424242424242"), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find("987"), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find("pi_3Kx_secret_Zz9"), std::string::npos) << l.text;
  }
}

TEST(ToolBridgeTest, DesktopMailIsLogged) {
  SdkEnvironment env;
  LogCapture log;
  iOSToolManager::IOSContactUS("help@example.com", "Subject", "Body");
  EXPECT_TRUE(log.Contains(R"({"mail":"help@example.com","subject":"Subject","body":"Body"})"));
}

TEST(ToolBridgeTest, DesktopQueriesAnswerSensibly) {
  DesktopNative n;
  EXPECT_FALSE(n.GetLanguage().empty());
  EXPECT_FALSE(n.GetTimeZone().empty());
  auto info = nlohmann::ordered_json::parse(n.GetDeviceInfo());
  EXPECT_TRUE(info.contains("name"));
  EXPECT_TRUE(info.contains("os"));
  EXPECT_FALSE(n.IsFullScreen());
  EXPECT_FALSE(n.IsSystemAvailable("13.0"));
  // Lower-case codes are accepted, and a code without a known name comes back as it was given.
  EXPECT_EQ(DesktopNative::CountryName("gb"), "United Kingdom");
  EXPECT_EQ(DesktopNative::CountryName("ZZ"), "ZZ");
}

}  // namespace
}  // namespace bd
