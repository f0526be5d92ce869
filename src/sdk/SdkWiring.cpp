/*
 * Points the client's hooks and GameTool's attribution id source at small forwarding lambdas. They
 * capture nothing and read the device values when called, not when installed. A second Install
 * just assigns the same functions again.
 */
#include "sdk/SdkWiring.h"

#include "net/APIManager.h"
#include "net/NetworkManager.h"
#include "sdk/AppsFlayerTool.h"
#include "sdk/GameDeviceInfo.h"
#include "sdk/TrackerManager.h"
#include "util/GameTool.h"

namespace bd {

void SdkWiring::Install() {
  auto& h = APIManager::hooks();
  h.trackStartGame = [] { TrackerManager::StartGame(); };
  h.trackTutorialGameEnter = [] { TrackerManager::TutorialGameEnter(); };
  h.trackBattleEnter = [](int index) { TrackerManager::BattleEnter(index); };
  h.trackTutorialGameComplete = [] { TrackerManager::TutorialGameComplete(); };
  h.trackBattleComplete = [](int index) { TrackerManager::BattleComplete(index); };
  h.sendAnalyticsLogin = [] {
    // The manager is looked up per call; while there is none, the login report is silently
    // dropped.
    if (NetworkManager::Instance) NetworkManager::Instance->SendLogin();
  };
  h.idfaEnabled = [] { return GameDeviceInfo::idfaEnabled; };
  h.idfa = [] { return GameDeviceInfo::idfa; };
  GameTool::SetAttributionIdSource([] { return AppsFlayerTool::GetAppsFlyerId(); });
}

}  // namespace bd
