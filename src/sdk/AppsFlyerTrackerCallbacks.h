#pragma once
#include <string>

#include "bridge/NativeMessageReceiver.h"
#include "engine/core/Component.h"

namespace bd {

// Receiver of the attribution SDK's messages, on the scene object the SDK was given at
// initialisation. Conversion data becomes the install's attribution status in the player data.
class AppsFlyerTrackerCallbacks : public engine::Component, public NativeMessageReceiver {
 public:
  static constexpr const char* kObjectName = "AppsFlyerTrackerCallbacks";

  void onConversionDataSuccess(const std::string& conversionData);
  void onConversionDataFail(const std::string& error);
  void onAppOpenAttribution(const std::string& attributionData);
  void onAppOpenAttributionFailure(const std::string& error);

  bool OnNativeMessage(const std::string& method, const std::string& text) override;
};

}  // namespace bd
