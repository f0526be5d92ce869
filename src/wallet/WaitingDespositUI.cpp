/*
 * Holds back the cancel button of the payment waiting panel: opening with a delay hides the button
 * and starts a coroutine that brings it back when the delay is over.
 */
#include "wallet/WaitingDespositUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "util/GameTool.h"

namespace bd {

void WaitingDespositUI::ResolveReferences() {
  GameTool::InitializeSceneObject(obj_close_btn, transform(), "btn_cancel");
}

void WaitingDespositUI::Awake() { ResolveReferences(); }

void WaitingDespositUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

void WaitingDespositUI::OpenUI(float timer) {
  if (obj_close_btn) obj_close_btn->SetActive(false);
  StartCoroutine(ShowCloseButtonAfter(timer));
  LayerBase::OpenUI();
}

engine::Task WaitingDespositUI::ShowCloseButtonAfter(float seconds) {
  // Real time, so a paused or slowed game clock does not lengthen the wait.
  co_await engine::WaitForSecondsRealtime(seconds);
  if (obj_close_btn) obj_close_btn->SetActive(true);
}

}  // namespace bd
