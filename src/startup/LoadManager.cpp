/*
 * Turns the notifications of the start-up chain into a moving bar and then loads the home scene.
 * The handlers raise FillCount, the target, and a repeating tick moves CurrentFillCount, the value
 * drawn, towards it. Start resets both and sends only the version check; the later steps are heard
 * of through their notifications. When the drawn value reaches 100 the bar is hidden and a
 * coroutine follows the scene load.
 */
#include "startup/LoadManager.h"

#include <algorithm>
#include <any>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Image.h"
#include "net/APIManager.h"
#include "startup/StartupProblem.h"
#include "ui/ConnectionLostUI.h"
#include "ui/UIManager.h"
#include "ui/NotificationExtansion.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

const LoadManager::Table& LoadManager::NotificationTable() {
  static const Table table{
      {NotificationExtansion::MSGT_UpgradeCheckEnd, &LoadManager::UpgradeCheckEnd},
      {NotificationExtansion::MSGT_LoginEnd, &LoadManager::LoginEnd},
      {NotificationExtansion::MSGT_ConfigDataEnd, &LoadManager::ConfigDataEnd},
      {NotificationExtansion::MSGT_RequestErrorInfo, &LoadManager::RequestErrorInfo},
  };
  return table;
}

void LoadManager::Awake() {
  NotificationExtansion::AddObserver(this, {NotificationExtansion::MSGT_UpgradeCheckEnd,
                                            NotificationExtansion::MSGT_LoginEnd,
                                            NotificationExtansion::MSGT_ConfigDataEnd,
                                            NotificationExtansion::MSGT_RequestErrorInfo});
}

void LoadManager::Start() {
  FillCount = 0;
  CurrentFillCount = 0;
  GameLog::Log("进入游戏主场景1");
  RequestLogin();
}

void LoadManager::RequestLogin() {
  if (APIManager::Instance) APIManager::Instance->UpgradeCheck();
  else GameLog::Error(">>>>> no game-server client: the version check is not sent");
}

void LoadManager::UpgradeCheckEnd() { SetFillCount(30); }
void LoadManager::LoginEnd() { SetFillCount(30); }
void LoadManager::ConfigDataEnd() { SetFillCount(40); }

void LoadManager::RequestErrorInfo(const Notification& n) {
  // The pointer form of any_cast gives null instead of throwing, and it needs the exact type: a
  // code posted as a plain int would be ignored.
  const int64_t* code = std::any_cast<int64_t>(&n.data);
  if (!code) return;
  AppEvents::Emit("startup_failed", {{"code", *code}});
  UIManager* ui = UIManager::Instance;
  ConnectionLostUI* panel = ui ? ui->GetSubPanel<ConnectionLostUI>() : nullptr;
  if (!panel) {
    GameLog::Error(">>>>> start-up refused (code " + std::to_string(*code) + ") and no panel to say so");
    return;
  }
  // A lost connection has said what there is to say already.
  if (panel->IsOpen) return;
  const StartupProblem problem = StartupProblem::ForCode(*code);
  panel->OpenWithMessage(problem.title, problem.content);
}

void LoadManager::SetFillCount(int offset) {
  // The clamp absorbs a step that reports twice: with an extra 30 points, 90 + 40 still stops at
  // 100.
  FillCount = std::clamp(FillCount + offset, 0, 100);
  UpdateLoginProcess();
}

void LoadManager::SetFill(float amount) {
  if (img_fill) img_fill->SetFillAmount(amount);
}

void LoadManager::ShowBar(bool on) {
  if (img_fill) img_fill->gameObject()->SetActive(on);
  if (img_fill_bg) img_fill_bg->gameObject()->SetActive(on);
}

void LoadManager::UpdateLoginProcess() {
  if (CurrentFillCount < FillCount) {
    // A tick started earlier keeps running beside this one, so the bar catches up faster.
    InvokeRepeating(kTickName, [this] { SetProcessText(); }, 0, kTickSeconds);
  } else {
    // The drawn value has already caught up, so no tick is needed and the fill is set directly.
    SetFill(static_cast<float>(FillCount) / 100.0f);
  }
  ShowBar(FillCount > 0);
}

void LoadManager::SetProcessText() {
  if (FillCount - CurrentFillCount <= 0) {
    CancelInvoke(kTickName);
    SetFill(static_cast<float>(CurrentFillCount) / 100.0f);
  } else {
    // Drawn before the increment: for a target of 30 the ticks draw 0.00 to 0.29, and the next one
    // takes the branch above, draws 0.30 and stops the repetition.
    SetFill(static_cast<float>(CurrentFillCount) / 100.0f);
    ++CurrentFillCount;
  }
  // Tested after the increment, so the tick that goes from 99 to 100 also starts the load.
  if (CurrentFillCount >= 100) {
    ShowBar(false);
    CancelInvoke(kTickName);
    // The count stays at 100, so any further call gets here again; the flag keeps it from starting
    // a second load.
    if (!loadStarted_) {
      loadStarted_ = true;
      StartCoroutine(LoadScene());
    }
  }
}

Task LoadManager::LoadScene() {
  GameLog::Log("进入游戏主场景2");
  async = Engine::Get().Scenes().LoadSceneAsync(kHomeScene);
  while (!async->isDone) {
    // Progress of 0.9 or more counts as full: 0.45 stays 0.45, 0.9 becomes 1.
    progressValue = async->progress < 0.9f ? async->progress : 1.0f;
    SetFill(progressValue);
    co_await NextFrame();
  }
}

}  // namespace bd
