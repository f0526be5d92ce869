/*
 * Keeps one shared slot per outside SDK and hands out references to the object in it. An accessor
 * fills an empty slot with the desktop implementation, while each Install overload picks its slot
 * by the pointer's type and replaces the content. The slots own the objects but callers get plain
 * references, so a reference must not be kept across an Install or Reset, which may destroy the
 * object behind it.
 */
#include "sdk/SdkServices.h"

#include "sdk/DesktopAdvertisingIdService.h"
#include "sdk/DesktopAnalyticsService.h"
#include "sdk/DesktopAttributionService.h"
#include "sdk/DesktopCrashReporter.h"

namespace bd {

namespace {
struct Services {
  std::shared_ptr<IAnalyticsService> analytics;
  std::shared_ptr<IAttributionService> attribution;
  std::shared_ptr<ICrashReporter> crash;
  std::shared_ptr<IAdvertisingIdService> advertising;
};
Services& S() {
  static Services s;
  return s;
}
template <class I, class D>
I& Get(std::shared_ptr<I>& slot) {
  // Installing a null pointer leaves the slot empty, so the next access makes the default D again.
  if (!slot) slot = std::make_shared<D>();
  return *slot;
}
}  // namespace

IAnalyticsService& SdkServices::Analytics() { return Get<IAnalyticsService, DesktopAnalyticsService>(S().analytics); }
IAttributionService& SdkServices::Attribution() {
  return Get<IAttributionService, DesktopAttributionService>(S().attribution);
}
ICrashReporter& SdkServices::CrashReporter() { return Get<ICrashReporter, DesktopCrashReporter>(S().crash); }
IAdvertisingIdService& SdkServices::AdvertisingId() {
  return Get<IAdvertisingIdService, DesktopAdvertisingIdService>(S().advertising);
}

void SdkServices::Install(std::shared_ptr<IAnalyticsService> s) { S().analytics = std::move(s); }
void SdkServices::Install(std::shared_ptr<IAttributionService> s) { S().attribution = std::move(s); }
void SdkServices::Install(std::shared_ptr<ICrashReporter> s) { S().crash = std::move(s); }
void SdkServices::Install(std::shared_ptr<IAdvertisingIdService> s) { S().advertising = std::move(s); }
void SdkServices::Reset() { S() = Services{}; }

}  // namespace bd
