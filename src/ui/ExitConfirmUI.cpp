/*
 * Emits the "quit" event before asking the engine to stop with code 0; staying merely closes the
 * panel.
 */
#include "ui/ExitConfirmUI.h"

#include "engine/core/Engine.h"
#include "engine/platform/AppEvents.h"
#include "util/GameLog.h"

namespace bd {

void ExitConfirmUI::OnQuit() {
  GameLog::Log(">>>>> quit confirmed");
  engine::AppEvents::Emit("quit", {{"reason", "back_key"}});
  engine::Engine::Get().Quit(0);
}

void ExitConfirmUI::OnStay() { CloseUI(); }

}  // namespace bd
