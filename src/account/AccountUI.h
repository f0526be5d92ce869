#pragma once
#include <memory>
#include <string>

#include "account/AccountUIType.h"
#include "engine/task/Task.h"
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class InputField;
struct AsyncOperation;
}  // namespace engine

// E-mail and password, for signing in to an account or binding them to the guest account.
// The password leaves the field only as its MD5 digest, kept in secure storage; neither the
// password nor the digest nor the login token is ever logged.
class AccountUI : public LayerBase {
 public:
  // Matched against the whole field text.
  static constexpr const char* kEmailPattern = R"(^\s*([A-Za-z0-9_-]+(\.\w+)*@(\w+\.)+\w{2,5})\s*$)";
  // Longer texts are no e-mail address (and never reach the expression).
  static constexpr size_t kMaxEmailLength = 320;

  // Designer-set; looked up by child path when left empty.
  engine::InputField* input_account = nullptr;
  engine::InputField* input_password = nullptr;
  engine::Button* btn_login = nullptr;
  engine::Button* btn_submit = nullptr;
  engine::GameObject* obj_loading_mask = nullptr;
  std::shared_ptr<engine::AsyncOperation> async;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  void OpenUI(AccountUIType type);
  // Closes, unless a request is running under the loading mask.
  bool OnBackKey() override;
  // Both confirm buttons are enabled exactly when the e-mail is one and a password is typed.
  void OnInputEditEnd();
  static bool IsEmail(const std::string& text);
  void OnLogIn();
  void OnSubmitAccountEmail();

  AccountUIType mode() const { return mode_; }

 private:
  struct Credentials {
    std::string userName, password;
  };
  void ResolveReferences();
  // Writes the typed e-mail (as typed) and the password digest to the player record and returns
  // what was stored before.
  Credentials StoreCredentials();
  static void RestoreCredentials(const Credentials& previous);
  void SetMask(bool on);
  engine::Task CloseWhenHomeLoaded();

  AccountUIType mode_ = AccountUIType::LogIn;
  bool wired_ = false;
};

}  // namespace bd
