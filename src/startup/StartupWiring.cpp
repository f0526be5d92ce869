/*
 * Assigns the client's hooks and the player-data change callbacks. The lambdas that need the panel
 * manager look up UIManager::Instance when they run instead of capturing it, so one Install keeps
 * working after a scene change brings a new manager. Without a manager, the head, nickname and
 * deposit callbacks do nothing.
 */
#include "startup/StartupWiring.h"

#include "engine/platform/AppEvents.h"
#include "net/APIManager.h"
#include "startup/UpgradeExtension.h"
#include "ui/ConnectionLostUI.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"

namespace bd {

void StartupWiring::OpenConnectionLost() {
  // Emitted before the panel lookup, so the event goes out even in a scene that has no such panel.
  engine::AppEvents::Emit("connection_lost");
  UIManager* ui = UIManager::Instance;
  ConnectionLostUI* panel = ui ? ui->GetSubPanel<ConnectionLostUI>() : nullptr;
  if (panel) panel->OpenUI();
  else GameLog::Error(">>>>> connection lost, but this scene has no connection-lost panel");
}

void StartupWiring::Install() {
  auto& h = APIManager::hooks();
  h.parseUpgradeData = [](const nlohmann::ordered_json& data) { UpgradeExtension::ParseUpgradeData(data); };
  h.connectionLost = [] { OpenConnectionLost(); };
  h.depositSucceeded = [] {
    UIManager* ui = UIManager::Instance;
    if (MessageBoxUI* box = ui ? ui->GetSubPanel<MessageBoxUI>() : nullptr) box->OpenUI(MsgBoxType::DepositSuc);
  };
  ServerPlayerData::headChanged = [] {
    if (UIManager::Instance) UIManager::Instance->RefrushHead();
  };
  ServerPlayerData::nickChanged = [] {
    if (UIManager::Instance) UIManager::Instance->RefrushNick();
  };
}

}  // namespace bd
