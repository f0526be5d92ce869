#pragma once
#include <memory>

#include "sdk/IAdvertisingIdService.h"
#include "sdk/IAnalyticsService.h"
#include "sdk/IAttributionService.h"
#include "sdk/ICrashReporter.h"

namespace bd {

// The outside SDKs the app talks to. Each defaults to its desktop stand-in, made on first use;
// a test installs its own to see every call.
class SdkServices {
 public:
  static IAnalyticsService& Analytics();
  static IAttributionService& Attribution();
  static ICrashReporter& CrashReporter();
  static IAdvertisingIdService& AdvertisingId();

  static void Install(std::shared_ptr<IAnalyticsService> s);
  static void Install(std::shared_ptr<IAttributionService> s);
  static void Install(std::shared_ptr<ICrashReporter> s);
  static void Install(std::shared_ptr<IAdvertisingIdService> s);
  // Drops every installed service: the next use makes fresh desktop stand-ins.
  static void Reset();
};

}  // namespace bd
