#pragma once
#include <string>

#include "ui/Singleton.h"

namespace bd {

// The install-attribution service's set-up and its install id.
class AppsFlayerTool : public Singleton<AppsFlayerTool> {
 public:
  static constexpr const char* kObjectName = "AppsFlayerTool";
  static constexpr const char* kCallbackObject = "AppsFlyerTrackerCallbacks";

  // The live instance, made on a scene object of its own that survives scene loads when the
  // scenes hold none.
  static AppsFlayerTool* EnsureInstance();

  // Hands the SDK its developer key and app id, initialises it with the second developer key and
  // the callback object, switches its debug logging off. Also makes the callback object when the
  // scenes hold none.
  void Setup() override;
  // The SDK's own conversion-data hook: the callback object takes the data instead.
  void onGetConversionData(const std::string&) {}

  // The install id; empty while the service has none.
  static std::string GetAppsFlyerId();
  // The developer key for initialisation: the setting "attribution_init_key", else the first key.
  static std::string InitKey();
};

}  // namespace bd
