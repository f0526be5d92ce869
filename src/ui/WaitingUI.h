#pragma once
#include <functional>

#include "ui/LayerBase.h"

namespace bd {

// A "please wait" veil that calls a callback at once and then every `timer` seconds while the
// player waits (the result panel polls the match state with it).
class WaitingUI : public LayerBase {
 public:
  static constexpr const char* kScheduleName = "WaitingUI.callback";

  std::function<void()> callback;

  using LayerBase::OpenUI;
  // Opens, stores the callback and adds one more repeating schedule calling the stored callback.
  // Schedules are never stopped: each call adds one, all of them call the same stored callback,
  // and a cleared callback makes them do nothing.
  void OpenUI(std::function<void()> cb, float timer);
  // Closes and clears the callback.
  void CloseUI() override;
  // A request is running: the back key waits with it.
  bool OnBackKey() override { return true; }

  // Number of schedules added so far.
  int ScheduleCount() const { return schedules_; }

 private:
  void CallStored();
  int schedules_ = 0;
};

}  // namespace bd
