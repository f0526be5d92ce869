/*
 * Drives a panel of four sibling pages and passes its buttons on to other panels, the settings
 * store and the account links. Init gives GameLobbyUI the callback that opens the menu. OpenUI
 * then starts on the menu page with the sound switch and player label read afresh. From there a
 * button swaps the page through OpenSubLayer, or closes this panel before it opens another one.
 */
#include "account/LobbyMenuUI.h"

#include "account/AccountLinks.h"
#include "account/AccountUI.h"
#include "account/InputUserInfo.h"
#include "competition/GameLobbyUI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "net/APIManager.h"
#include "ui/PanelKit.h"
#include "ui/UIManager.h"
#include "util/GameTool.h"
#include "wallet/MoneyWithdrawUI.h"

namespace bd {

namespace {
// Null when there is no UIManager, so callers test the result before using it.
template <class T>
T* Panel() {
  UIManager* ui = UIManager::Instance;
  return ui ? ui->GetSubPanel<T>() : nullptr;
}
}  // namespace

void LobbyMenuUI::ResolveReferences() {
  engine::Transform* root = transform();
  GameTool::InitializeSceneObject(obj_root, root, "obj_Menu");
  GameTool::InitializeSceneObject(obj_account_guest, root, "obj_account_guest");
  GameTool::InitializeSceneObject(obj_account_login, root, "obj_account_login");
  GameTool::InitializeSceneObject(obj_setting, root, "obj_setting");
  // The order must match Page, whose constants index this array: kSetting (3) has to pick
  // obj_setting. Readers test each entry for null.
  subLayers = {obj_root, obj_account_guest, obj_account_login, obj_setting};
  GameTool::InitializeCompont(tgl_andio, root, "obj_setting/tgl_audio");
  if (!txt_account_email)
    if (engine::Transform* t = root->Find("obj_account_login/txt_email")) txt_account_email = t->gameObject()->GetComponent<engine::Text>();
  // Awake and Init both come through here. Without wired_ the second pass would add the listener
  // again and one flip would run OnAudio twice. While the toggle is missing wired_ stays false, so
  // a later pass can still wire it.
  if (wired_ || !tgl_andio) return;
  wired_ = true;
  auto self = handle<LobbyMenuUI>();
  tgl_andio->onValueChanged.AddListener([self](bool on) {
    if (LobbyMenuUI* p = self.get()) p->OnAudio(on);
  });
}

void LobbyMenuUI::Awake() { ResolveReferences(); }

void LobbyMenuUI::Init() {
  ResolveReferences();
  LayerBase::Init();
  auto self = handle<LobbyMenuUI>();
  GameLobbyUI::openLobbyMenu = [self] {
    if (LobbyMenuUI* p = self.get()) p->OpenUI();
  };
}

// The lowest active index wins: with pages 0 and 3 both active this gives 0.
int LobbyMenuUI::currentPage() const {
  for (int i = 0; i < static_cast<int>(subLayers.size()); ++i)
    if (subLayers[i] && subLayers[i]->activeSelf()) return i;
  return -1;
}

void LobbyMenuUI::OpenUI() {
  for (int i = 0; i < static_cast<int>(subLayers.size()); ++i)
    if (subLayers[i]) subLayers[i]->SetActive(i == kMenu);
  // Set without notifying, since the listener would run OnAudio, storing the setting again and
  // clicking as the menu opens.
  if (tgl_andio) tgl_andio->SetIsOnWithoutNotify(GameData::Sound());
  // Who is playing, for a mail to support.
  if (engine::Transform* t = transform()->Find("obj_Menu/txt_player"))
    if (auto* label = t->gameObject()->GetComponent<engine::Text>(); label && APIManager::Instance) {
      const ServerPlayerData& player = APIManager::Instance->PlayerData();
      label->SetText(player.PlayerNick() + "  ·  ID " + std::to_string(player.PlayerID()));
    }
  LayerBase::OpenUI();
}

bool LobbyMenuUI::OnBackKey() {
  // With no page active currentPage gives -1, which is not above kMenu (0), so the panel closes.
  if (currentPage() > kMenu) OpenSubLayer(kMenu);
  else CloseUI();
  return true;
}

void LobbyMenuUI::OpenSubLayer(int sub) {
  // Every page goes off first, so an index outside 0 to 3 leaves none shown.
  for (engine::GameObject* page : subLayers)
    if (page) page->SetActive(false);
  if (sub >= 0 && sub < static_cast<int>(subLayers.size()) && subLayers[sub]) subLayers[sub]->SetActive(true);
  PanelKit::PlayClick();
}

void LobbyMenuUI::OnOpenAccountLayer() {
  APIManager* api = APIManager::Instance;
  // Without an APIManager the e-mail is empty and the guest page is chosen.
  const std::string email = api ? api->PlayerData().PlayerEmail() : std::string();
  if (txt_account_email) txt_account_email->SetText(email);
  OpenSubLayer(email.empty() ? kAccountGuest : kAccountLogin);
}

void LobbyMenuUI::OnAudio(bool on) {
  GameData::SetSound(on);
  if (on) PanelKit::PlayClick();
}

void LobbyMenuUI::OnSaveAccount() {
  CloseUI();
  if (AccountUI* account = Panel<AccountUI>()) account->OpenUI(AccountUIType::BandingEmail);
}

void LobbyMenuUI::OnSignIn() {
  CloseUI();
  if (AccountUI* account = Panel<AccountUI>()) account->OpenUI(AccountUIType::LogIn);
  if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) lobby->SelectMatchPage();
}

void LobbyMenuUI::OnWithdrawClick() {
  CloseUI();
  if (MoneyWithdrawUI* withdraw = Panel<MoneyWithdrawUI>()) withdraw->OpenUI();
}

void LobbyMenuUI::OnEditProfile() {
  CloseUI();
  if (InputUserInfo* profile = Panel<InputUserInfo>()) profile->OpenToEdit();
}

void LobbyMenuUI::OnContactUs() {
  APIManager* api = APIManager::Instance;
  AccountLinks::OpenContactMail(std::to_string(api ? api->PlayerData().PlayerID() : 0));
}

void LobbyMenuUI::OnServiceClick() { AccountLinks::OpenTermsOfService(); }
void LobbyMenuUI::OnPrivacyClick() { AccountLinks::OpenPrivacy(); }
void LobbyMenuUI::OnLogout() { PanelKit::PlayClick(); }

}  // namespace bd
