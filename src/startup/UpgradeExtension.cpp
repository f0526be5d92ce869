/*
 * Lets the version check decide on the login: ParseUpgradeData reads one integer, and 0 leads to
 * StartLogin, which prefers an installed starter over the client's own Login.
 */
#include "startup/UpgradeExtension.h"

#include "net/APIManager.h"
#include "net/JsonTool.h"
#include "util/GameLog.h"

namespace bd {

bool UpgradeExtension::IsExistUpgradeData(const Json& data) { return JsonTool::ContainsKey(data, UpgradeStr); }

bool UpgradeExtension::ParseUpgradeData(const Json& data) {
  if (!IsExistUpgradeData(data)) return false;
  int upgrade = JsonTool::GetInt(data, UpgradeStr, 0);
  // Any non-zero value, also one outside the enum, ends in the alert; the result is still true,
  // since it only tells that the member was there.
  if (upgrade == static_cast<int>(UpgradeType::None)) StartLogin();
  else GameLog::Alert(">>>>> version check asks for upgrade type " + std::to_string(upgrade) + ", no login");
  return true;
}

void UpgradeExtension::SetLoginStarter(std::function<void()> starter) { loginStarter_ = std::move(starter); }

void UpgradeExtension::StartLogin() {
  if (loginStarter_) {
    loginStarter_();
    return;
  }
  if (APIManager::Instance) APIManager::Instance->Login();
  else GameLog::Error(">>>>> no game-server client to start the login");
}

}  // namespace bd
