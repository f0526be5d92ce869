#include "ui/WaitingUI.h"

#include "util/GameLog.h"

namespace bd {

void WaitingUI::CallStored() {
  // Copy first: the callback may close this panel and clear itself.
  auto cb = callback;
  if (cb) cb();
}

void WaitingUI::OpenUI(std::function<void()> cb, float timer) {
  LayerBase::OpenUI();
  callback = std::move(cb);
  CallStored();
  ++schedules_;
  if (timer > 0) {
    InvokeRepeating(kScheduleName, [this] { CallStored(); }, timer, timer);
  } else {
    GameLog::Error(">>>>> WaitingUI: a repeat time of " + std::to_string(timer) + " s is no schedule; called once");
  }
}

void WaitingUI::CloseUI() {
  LayerBase::CloseUI();
  callback = nullptr;
}

}  // namespace bd
