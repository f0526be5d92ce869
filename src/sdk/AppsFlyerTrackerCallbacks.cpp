/*
 * Routes native attribution messages by method name to their handlers. Successful conversion data
 * is parsed and its status and media source go into the player data held by APIManager; the other
 * messages are only logged.
 */
#include "sdk/AppsFlyerTrackerCallbacks.h"

#include <map>

#include "data/ConversionData.h"
#include "net/APIManager.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

void AppsFlyerTrackerCallbacks::onConversionDataSuccess(const std::string& conversionData) {
  GameLog::Log(">>>>>onConversionDataSuccess: " + conversionData);
  auto data = GameTool::JsonToObject<ConversionData>(conversionData);
  // Text that yields no object leaves the player data untouched.
  if (!data) return;
  // The data is dropped rather than queued, so APIManager must exist before the message arrives.
  if (!APIManager::Instance) {
    GameLog::Alert(">>>>>attribution arrived before the game-server client exists; not taken");
    return;
  }
  APIManager::Instance->PlayerData().SetOrganic(1, data->af_status, data->media_source);
}

void AppsFlyerTrackerCallbacks::onConversionDataFail(const std::string& error) {
  GameLog::Log(">>>>>onConversionDataFail: " + error);
}

void AppsFlyerTrackerCallbacks::onAppOpenAttribution(const std::string& attributionData) {
  GameLog::Log(">>>>>onAppOpenAttribution: " + attributionData);
}

void AppsFlyerTrackerCallbacks::onAppOpenAttributionFailure(const std::string& error) {
  GameLog::Log(">>>>>onAppOpenAttributionFailure: " + error);
}

bool AppsFlyerTrackerCallbacks::OnNativeMessage(const std::string& method, const std::string& text) {
  using Handler = void (AppsFlyerTrackerCallbacks::*)(const std::string&);
  // Built on the first message and reused. A new message needs an entry here besides its method,
  // or OnNativeMessage returns false for it.
  static const std::map<std::string, Handler> handlers = {
      {"onConversionDataSuccess", &AppsFlyerTrackerCallbacks::onConversionDataSuccess},
      {"onConversionDataFail", &AppsFlyerTrackerCallbacks::onConversionDataFail},
      {"onAppOpenAttribution", &AppsFlyerTrackerCallbacks::onAppOpenAttribution},
      {"onAppOpenAttributionFailure", &AppsFlyerTrackerCallbacks::onAppOpenAttributionFailure},
  };
  auto it = handlers.find(method);
  if (it == handlers.end()) return false;
  (this->*(it->second))(text);
  return true;
}

}  // namespace bd
