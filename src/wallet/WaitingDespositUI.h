#pragma once
#include "engine/task/Task.h"
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// Covers the screen while a payment is under way; its cancel button (which only closes this
// panel) appears after a delay, so a player is not tempted to leave a payment that is just
// about to be confirmed.
class WaitingDespositUI : public LayerBase {
 public:
  // Designer-set; the cancel button is the child "btn_cancel" when left empty.
  engine::Text* txt_content = nullptr;
  engine::GameObject* obj_close_btn = nullptr;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  // Hides the cancel button, shows it again `timer` real seconds later (even when the panel
  // was closed and reopened in between) and opens the panel.
  void OpenUI(float timer);
  // The deposit is being checked: the back key waits with it.
  bool OnBackKey() override { return true; }

 private:
  void ResolveReferences();
  engine::Task ShowCloseButtonAfter(float seconds);
};

}  // namespace bd
