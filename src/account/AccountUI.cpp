/*
 * Takes an e-mail and password and either signs in to an account or binds them to the current one,
 * depending on the mode given to OpenUI. Both paths write the new credentials to PlayerInfo, raise
 * the loading mask and send a request; a failure puts the former credentials back and lowers the
 * mask. A successful login reloads the home scene before the panel closes, while a successful
 * binding closes it at once. Request handlers keep a handle, since the panel may be gone when the
 * answer comes.
 */
#include "account/AccountUI.h"

#include <regex>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

using engine::AppEvents;

namespace {

// Without a UI manager or message panel the message is dropped silently.
void ShowMessage(MsgBoxType type) {
  UIManager* ui = UIManager::Instance;
  if (MessageBoxUI* box = ui ? ui->GetSubPanel<MessageBoxUI>() : nullptr) box->OpenUI(type);
}

}  // namespace

// Runs from both Awake and Init, so it must be repeatable: `wired_` keeps the edit listeners from
// being added twice, and is set only once both fields have been found.
void AccountUI::ResolveReferences() {
  engine::Transform* root = transform();
  GameTool::InitializeCompont(input_account, root, "account_input");
  GameTool::InitializeCompont(input_password, root, "password_input");
  GameTool::InitializeCompont(btn_login, root, "login_btn");
  GameTool::InitializeCompont(btn_submit, root, "bandingEmail_btn");
  // The mask is hidden only when it is first found; doing so on each call could lift it during a
  // request.
  if (!obj_loading_mask) {
    GameTool::InitializeSceneObject(obj_loading_mask, root, "obj_loading_mask");
    if (obj_loading_mask) obj_loading_mask->SetActive(false);
  }
  if (wired_ || !input_account || !input_password) return;
  wired_ = true;
  auto self = handle<AccountUI>();
  auto editEnd = [self](const std::string&) {
    if (AccountUI* p = self.get()) p->OnInputEditEnd();
  };
  input_account->onEndEdit.AddListener(editEnd);
  input_password->onEndEdit.AddListener(editEnd);
}

void AccountUI::Awake() { ResolveReferences(); }

void AccountUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

bool AccountUI::OnBackKey() {
  // The key does nothing while a request is running, yet the result is true in both cases.
  if (!obj_loading_mask || !obj_loading_mask->activeSelf()) CloseUI();
  return true;
}

void AccountUI::OpenUI(AccountUIType type) {
  mode_ = type;
  if (btn_login) btn_login->gameObject()->SetActive(type == AccountUIType::LogIn);
  if (btn_submit) btn_submit->gameObject()->SetActive(type == AccountUIType::BandingEmail);
  SetMask(false);
  // The fields may still hold text from an earlier opening, so the buttons' state is worked out
  // again.
  OnInputEditEnd();
  LayerBase::OpenUI();
}

bool AccountUI::IsEmail(const std::string& text) {
  if (text.size() > kMaxEmailLength) return false;
  static const std::regex pattern(kEmailPattern);
  return std::regex_match(text, pattern);
}

void AccountUI::OnInputEditEnd() {
  const std::string email = input_account ? input_account->text() : std::string();
  const std::string password = input_password ? input_password->text() : std::string();
  // An empty or missing field counts as empty text and disables both buttons, including the one
  // the current mode hides.
  const bool ok = !email.empty() && IsEmail(email) && !password.empty();
  if (btn_login) btn_login->SetInteractable(ok);
  if (btn_submit) btn_submit->SetInteractable(ok);
}

void AccountUI::SetMask(bool on) {
  if (obj_loading_mask) obj_loading_mask->SetActive(on);
}

AccountUI::Credentials AccountUI::StoreCredentials() {
  // Copied before the setters run, as they overwrite the only stored values a failed request could
  // return to.
  Credentials previous{PlayerInfo::PlayerUserName(), PlayerInfo::PlayerPassword()};
  PlayerInfo::SetPlayerUserName(input_account ? input_account->text() : std::string());
  PlayerInfo::SetPlayerPassword(GameTool::EncryptString(input_password ? input_password->text() : std::string()));
  return previous;
}

// Credentials the server refused must not replace ones that work: the next start-up would sign
// in with them and lock the player out of the account they are using now.
void AccountUI::RestoreCredentials(const Credentials& previous) {
  // The saved password is already a digest, so it goes back without EncryptString; digesting it
  // again would store a value that no longer signs in.
  PlayerInfo::SetPlayerUserName(previous.userName);
  PlayerInfo::SetPlayerPassword(previous.password);
}

void AccountUI::OnLogIn() {
  APIManager* api = APIManager::Instance;
  if (!api) {
    GameLog::Error(">>>>> AccountUI: no game-server client");
    ShowMessage(MsgBoxType::LoginFailed);
    return;
  }
  // Stored before the request is made, because UserAccountLogin is given no credentials as
  // arguments.
  const Credentials previous = StoreCredentials();
  SetMask(true);
  AppEvents::Emit("account", {{"action", "login"}, {"step", "sent"}});
  auto self = handle<AccountUI>();
  auto request = api->UserAccountLogin();
  request->AddSuccessedHandler([self](const APIManager::Json&) {
    AppEvents::Emit("account", {{"action", "login"}, {"result", "ok"}});
    AccountUI* p = self.get();
    if (!p) return;
    // `async` has to be set before the coroutine starts, as its loop reads it. The mask stays up
    // until the scene has loaded.
    p->async = engine::Engine::Get().Scenes().LoadSceneAsync("HomeScene");
    p->StartCoroutine(p->CloseWhenHomeLoaded());
  });
  // `previous` is captured by value and the restoring is static, so the old credentials come back
  // even if the panel no longer exists.
  request->AddFailedHandler([self, previous](int64_t code, const std::string&) {
    GameLog::Log(">>>>> 账号登录失败, code " + std::to_string(code));
    RestoreCredentials(previous);
    AppEvents::Emit("account", {{"action", "login"}, {"result", "failed"}, {"code", code}});
    if (AccountUI* p = self.get()) p->SetMask(false);
    ShowMessage(MsgBoxType::LoginFailed);
  });
}

// Checks once per frame. A null `async` ends the wait at once, so the mask cannot stay up for want
// of an operation.
engine::Task AccountUI::CloseWhenHomeLoaded() {
  while (async && !async->isDone) co_await engine::NextFrame();
  SetMask(false);
  CloseUI();
}

void AccountUI::OnSubmitAccountEmail() {
  APIManager* api = APIManager::Instance;
  if (!api) {
    GameLog::Error(">>>>> AccountUI: no game-server client");
    ShowMessage(MsgBoxType::EmailUsed);
    return;
  }
  const Credentials previous = StoreCredentials();
  SetMask(true);
  AppEvents::Emit("account", {{"action", "bind_email"}, {"step", "sent"}});
  auto self = handle<AccountUI>();
  // Sends the values just stored, so the password argument is the digest and not the typed text.
  auto request = api->UserBindEmail(PlayerInfo::PlayerUserName(), PlayerInfo::PlayerPassword());
  request->AddSuccessedHandler([self](const APIManager::Json&) {
    AppEvents::Emit("account", {{"action", "bind_email"}, {"result", "ok"}});
    if (AccountUI* p = self.get()) {
      p->SetMask(false);
      p->CloseUI();
    }
  });
  request->AddFailedHandler([self, previous](int64_t code, const std::string&) {
    GameLog::Log(">>>>> 绑定邮箱失败, code " + std::to_string(code));
    RestoreCredentials(previous);
    AppEvents::Emit("account", {{"action", "bind_email"}, {"result", "failed"}, {"code", code}});
    if (AccountUI* p = self.get()) p->SetMask(false);
    ShowMessage(MsgBoxType::EmailUsed);
  });
}

}  // namespace bd
