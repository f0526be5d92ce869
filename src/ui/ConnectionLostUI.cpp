/*
 * Shows either the panel's own texts or a caller's on the same two labels, and reloads the
 * start-up scene from its button. The authored texts are saved before the first overwrite, and a
 * plain OpenUI writes them back. OpenWithMessage calls the base OpenUI directly, because this
 * class's override would replace the message with the defaults.
 */
#include "ui/ConnectionLostUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "ui/UIManager.h"
#include "util/GameTool.h"

namespace bd {

void ConnectionLostUI::ResolveTexts() {
  // Finding either label ends the search for good; reading the labels again after SetTexts would
  // save a caller's message as the default.
  if (title_ || content_) return;
  GameTool::InitializeCompont(title_, transform(), "txt_title");
  GameTool::InitializeCompont(content_, transform(), "txt_content");
  if (title_) defaultTitle_ = title_->text();
  if (content_) defaultContent_ = content_->text();
}

void ConnectionLostUI::Init() {
  ResolveTexts();
  LayerBase::Init();
}

void ConnectionLostUI::SetTexts(const std::string& title, const std::string& content) {
  ResolveTexts();
  if (title_) title_->SetText(title);
  if (content_) content_->SetText(content);
}

void ConnectionLostUI::OpenUI() {
  SetTexts(defaultTitle_, defaultContent_);
  LayerBase::OpenUI();
}

void ConnectionLostUI::OpenWithMessage(const std::string& title, const std::string& content) {
  SetTexts(title, content);
  LayerBase::OpenUI();
}

std::string ConnectionLostUI::TitleText() const { return title_ ? title_->text() : std::string(); }
std::string ConnectionLostUI::ContentText() const { return content_ ? content_->text() : std::string(); }

bool ConnectionLostUI::OnBackKey() {
  if (UIManager* manager = UIManager::Instance) manager->AskToQuit();
  // Taken even when there is no manager to ask, so the key does not reach the panels below.
  return true;
}

void ConnectionLostUI::OnConfirmBtn() {
  UIManager* manager = UIManager::Instance;
  if (!manager) return;
  // Outside a frame the load replaces the scene at once, manager included: look again.
  auto alive = manager->handle<UIManager>();
  manager->LoadSceneByName(kStartupScene);
  if (UIManager* m = alive.get()) m->CloseAllUI();
}

}  // namespace bd
