#pragma once
#include <array>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class GameObject;
class Text;
class Toggle;
}  // namespace engine

// The home screen's side menu: the menu itself, an account page for guests and one for players
// with an e-mail, and a settings page with the audio switch; contact mail, terms and privacy
// pages and a shortcut to withdrawal.
class LobbyMenuUI : public LayerBase {
 public:
  enum Page { kMenu = 0, kAccountGuest = 1, kAccountLogin = 2, kSetting = 3 };

  // Designer-set; looked up by child path when left empty.
  engine::GameObject* obj_root = nullptr;
  engine::GameObject* obj_account_guest = nullptr;
  engine::GameObject* obj_account_login = nullptr;
  engine::GameObject* obj_setting = nullptr;
  std::array<engine::GameObject*, 4> subLayers{};
  engine::Toggle* tgl_andio = nullptr;
  // Shows the bound e-mail on the account page (child "obj_account_login/txt_email").
  engine::Text* txt_account_email = nullptr;

  void Awake() override;
  void Init() override;

  void OpenUI() override;
  // From a sub-page back to the menu; from the menu, closed.
  bool OnBackKey() override;
  void OpenSubLayer(int sub);
  void OnOpenAccountLayer();
  void OnAudio(bool on);
  void OnSaveAccount();
  void OnSignIn();
  void OnWithdrawClick();
  // Closes the menu and opens the name and head entry to change them.
  void OnEditProfile();
  void OnContactUs();
  void OnServiceClick();
  void OnPrivacyClick();
  void OnLogout();

  // The page shown now, -1 when none.
  int currentPage() const;

 private:
  void ResolveReferences();
  bool wired_ = false;
};

}  // namespace bd
