/*
 * Holds the native side in one static slot. Current fills an empty slot with a DesktopNative, so
 * references it returned earlier may dangle after Install.
 */
#include "bridge/INativePlatform.h"

#include "bridge/DesktopNative.h"

namespace bd {

namespace {
std::shared_ptr<INativePlatform>& Installed() {
  static std::shared_ptr<INativePlatform> p;
  return p;
}
}  // namespace

INativePlatform& INativePlatform::Current() {
  auto& p = Installed();
  if (!p) p = std::make_shared<DesktopNative>();
  return *p;
}

void INativePlatform::Install(std::shared_ptr<INativePlatform> platform) { Installed() = std::move(platform); }

}  // namespace bd
