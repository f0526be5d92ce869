#include "ui/ConnectionLostUI.h"

#include "ui/UIManager.h"

namespace bd {

void ConnectionLostUI::OnConfirmBtn() {
  UIManager* manager = UIManager::Instance;
  if (!manager) return;
  // Outside a frame the load replaces the scene at once, manager included: look again.
  auto alive = manager->handle<UIManager>();
  manager->LoadSceneByName(kStartupScene);
  if (UIManager* m = alive.get()) m->CloseAllUI();
}

}  // namespace bd
