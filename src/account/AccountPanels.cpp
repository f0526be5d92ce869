/*
 * Builds the account screens in code: each function creates a root object, adds named children at
 * fixed positions, binds the buttons to methods of the view and returns the view. The child names
 * are a contract, since views such as AccountUI and InputUserInfo find their fields, buttons and
 * texts by those names. Button callbacks hold a handle to the view, not a raw pointer, and look it
 * up at each click. Apart from constants there is no shared state.
 */
#include "account/AccountPanels.h"

#include "account/AccountUI.h"
#include "account/InputUserInfo.h"
#include "account/LobbyMenuUI.h"
#include "account/SettingUI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "scenes/CommonPanelBuilder.h"
#include "ui/PanelKit.h"
#include "ui/UIManager.h"
#include "wallet/ScreenKit.h"

namespace bd {

using namespace engine;
using Style = PanelKit::Style;
using Content = InputField::ContentType;

namespace {

// 760 wide leaves 60 on either side inside the 880-wide menu and 70 inside the 900-wide settings
// panel.
constexpr Vec2 kButton{760, Style::kButtonHeight};
// The menu is 880 wide, so with its centre at -100 it spans x from -540 to 340; what lies to the
// right is the strip where a tap closes it.
constexpr float kMenuX = -100;  // the side menu's centre: its left edge is the screen's
constexpr Vec2 kMenuSize{880, 1920};

// Calls a method of the view when the button is clicked, or does nothing if the handle gives null
// by then. U is deduced apart from T because a pointer to an inherited method has the base class's
// type, not the panel's. With `click` false the listener is added directly instead of through
// PanelKit::OnClick, for buttons whose action handles the sound itself or should have none.
template <class T, class U>
void Bind(Button* b, Handle<T> self, void (U::*method)(), bool click = true) {
  auto action = [self, method] {
    if (T* p = self.get()) (p->*method)();
  };
  if (click) PanelKit::OnClick(b, action);
  else b->onClick.AddListener(action);
}

// The pages share one place and size, lying over each other and over the menu's background, so
// positions inside a page are relative to the menu's centre.
GameObject* MenuPage(Transform* parent, const std::string& name) {
  return PanelKit::NewCentered(parent, name, {kMenuX, 0}, kMenuSize);
}

}  // namespace

void AccountPanels::Build(Transform* panels) {
  Menu(panels);
  Account(panels);
  Profile(panels);
  Settings(panels);
}

AccountUI* AccountPanels::Account(Transform* panels) {
  auto* panel = PanelKit::NewPanel<AccountUI>(panels, "AccountUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  auto self = panel->handle<AccountUI>();
  PanelKit::Background(t);
  // The header takes a callback rather than returning a button to pass to Bind, so the null check
  // on the handle is written out here.
  ScreenKit::Header(t, "ACCOUNT", [self] {
    if (AccountUI* p = self.get()) p->CloseUI();
  });
  GameObject* icon = PanelKit::NewCentered(t, "img_account", {0, 600}, {200, 200});
  icon->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::Avatar(0));
    img.SetRaycastTarget(false);
  });
  PanelKit::Body(t, "txt_hint", "Keep your balance safe and play on any device with your e-mail.", {0, 420},
                 {860, 110})->SetAlignment(TextAnchor::MiddleCenter);
  // 254 is also the longest text TextCheck::IsEmail accepts, and it stays below
  // AccountUI::kMaxEmailLength.
  ScreenKit::Field(t, "account_input", "E-mail", "you@example.com", {0, 230}, {860, 120}, Content::EmailAddress)
      ->SetCharacterLimit(254);
  ScreenKit::Field(t, "password_input", "Password", "Password", {0, 20}, {860, 120}, Content::Password)
      ->SetCharacterLimit(64);
  // Both confirm buttons stand in the same place; AccountUI::OpenUI shows the one that fits the
  // mode and hides the other.
  Bind(PanelKit::PrimaryButton(t, "login_btn", "SIGN IN", {0, -200}, kButton), self, &AccountUI::OnLogIn);
  Bind(PanelKit::PrimaryButton(t, "bandingEmail_btn", "SAVE ACCOUNT", {0, -200}, kButton), self,
       &AccountUI::OnSubmitAccountEmail);

  GameObject* mask = PanelKit::NewStretched(t, "obj_loading_mask");
  PanelKit::Backdrop(mask->transform());
  CommonPanelBuilder::Spinner(mask->transform(), "img_loading", 160);
  // Hidden until AccountUI::SetMask turns it on for a request. While it is active,
  // AccountUI::OnBackKey refuses to close the panel.
  mask->SetActive(false);
  return panel;
}

InputUserInfo* AccountPanels::Profile(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<InputUserInfo>(panels, "InputUserInfo", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  auto self = panel->handle<InputUserInfo>();
  PanelKit::Background(t);
  // The title, hint and button label below are the first-time wording. InputUserInfo::ShowMode
  // rewrites them by child path at each opening, so renaming these objects would leave the wording
  // unchanged without an error.
  PanelKit::Title(t, "txt_title", "CREATE YOUR PLAYER", {0, ScreenKit::kHeaderY}, {900, 100});
  PanelKit::Body(t, "txt_hint", "Pick a name and a face, then play your first match.", {0, 720}, {860, 80})
      ->SetAlignment(TextAnchor::MiddleCenter);
  PanelKit::Panel(t, "head_bg", {0, 420}, {380, 380});
  GameObject* head = PanelKit::NewCentered(t, "user_head", {0, 420}, {320, 320});
  // No sprite is set here; InputUserInfo::ShowHead supplies it when the panel opens or a new face
  // is drawn.
  head->AddComponent<Image>([](Image& img) {
    img.SetPreserveAspect(true);
    img.SetRaycastTarget(false);
  });
  Bind(ScreenKit::SecondaryButton(t, "random_head_btn", "NEW FACE", {0, 160}, {480, Style::kButtonHeight}), self,
       &InputUserInfo::RandomUserHead);
  ScreenKit::Field(t, "user_name_input", "Nickname", "", {0, -60}, {860, 120})->SetCharacterLimit(24);
  // The start plays its own click.
  Bind(PanelKit::PrimaryButton(t, "start_btn", "PLAY", {0, -280}, kButton), self, &InputUserInfo::NextToStartGame,
       false);
  PanelKit::Body(t, "txt_have_account", "Already have an account?", {0, -460}, {860, 60})
      ->SetAlignment(TextAnchor::MiddleCenter);
  Bind(ScreenKit::SecondaryButton(t, "login_btn", "SIGN IN", {0, -560}, {480, Style::kButtonHeight}), self,
       &InputUserInfo::TurnToAccountLoginInUI);
  // Only when opened from the menu: leave without saving.
  Button* close = ScreenKit::IconButton(t, "btn_close", PictureKit::Icon::Close, {420, ScreenKit::kHeaderY});
  Bind(close, self, &InputUserInfo::CloseUI);
  // InputUserInfo::ShowMode shows it when editing and hides it again for a new player.
  close->gameObject()->SetActive(false);
  return panel;
}

LobbyMenuUI* AccountPanels::Menu(Transform* panels) {
  auto* panel = PanelKit::NewPanel<LobbyMenuUI>(panels, "LobbyMenuUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  auto self = panel->handle<LobbyMenuUI>();
  Image* veil = PanelKit::Backdrop(t);
  // A tap beside the menu closes it.
  Button* outside = veil->gameObject()->AddComponent<Button>();
  Bind(outside, self, &LobbyMenuUI::CloseUI, false);
  PanelKit::Panel(t, "bg", {kMenuX, 0}, kMenuSize);

  // Makes a button switch the menu to a page by its number. It serves both ways: the settings row
  // goes to kSetting and the back arrows return to kMenu.
  auto backTo = [self](Button* b, int page) {
    b->onClick.AddListener([self, page] {
      if (LobbyMenuUI* p = self.get()) p->OpenSubLayer(page);
    });
  };

  // 0: the menu.
  Transform* menu = MenuPage(t, "obj_Menu")->transform();
  PanelKit::Label(menu, "txt_title", "MENU", {-60, 820}, {640, 100}, Style::kTitle, true, Style::kText,
                  TextAnchor::MiddleLeft);
  Bind(ScreenKit::IconButton(menu, "btn_close", PictureKit::Icon::Close, {340, 820}), self, &LobbyMenuUI::CloseUI);
  // Rows go down in steps of 160 from 600, so the seventh and last stands at 600 - 6 * 160 = -360.
  // A row added in between needs its own step, and those after it move down by themselves.
  float y = 600;
  Button* account = PanelKit::PrimaryButton(menu, "account_btn", "ACCOUNT", {0, y}, kButton);
  account->onClick.AddListener([self] {
    if (LobbyMenuUI* p = self.get()) p->OnOpenAccountLayer();
  });
  y -= 160;
  Bind(ScreenKit::SecondaryButton(menu, "profile_btn", "NAME AND FACE", {0, y}, kButton), self,
       &LobbyMenuUI::OnEditProfile);
  y -= 160;
  backTo(ScreenKit::SecondaryButton(menu, "setting_btn", "SETTINGS", {0, y}, kButton), LobbyMenuUI::kSetting);
  y -= 160;
  Bind(ScreenKit::SecondaryButton(menu, "withdraw_btn", "WITHDRAW", {0, y}, kButton), self, &LobbyMenuUI::OnWithdrawClick);
  y -= 160;
  Bind(ScreenKit::SecondaryButton(menu, "contact_btn", "CONTACT US", {0, y}, kButton), self, &LobbyMenuUI::OnContactUs);
  y -= 160;
  Bind(ScreenKit::SecondaryButton(menu, "service_btn", "TERMS OF SERVICE", {0, y}, kButton), self,
       &LobbyMenuUI::OnServiceClick);
  y -= 160;
  Bind(ScreenKit::SecondaryButton(menu, "privacy_btn", "PRIVACY POLICY", {0, y}, kButton), self,
       &LobbyMenuUI::OnPrivacyClick);
  // Built empty, like txt_email on the signed-in page, because the player's data is not known to
  // this builder.
  PanelKit::Body(menu, "txt_player", "", {0, -860}, {760, 60})->SetAlignment(TextAnchor::MiddleCenter);

  // 1: a guest's account page.
  Transform* guest = MenuPage(t, "obj_account_guest")->transform();
  backTo(ScreenKit::IconButton(guest, "btn_back", PictureKit::Icon::BackArrow, {-340, 820}), LobbyMenuUI::kMenu);
  PanelKit::Title(guest, "txt_title", "ACCOUNT", {60, 820}, {500, 100});
  PanelKit::Body(guest, "txt_guest", "You are playing as a guest. Save your account with an e-mail to keep your "
                 "balance and play on any device.", {0, 560}, {760, 220})->SetAlignment(TextAnchor::MiddleCenter);
  // A guest can either keep this account by adding an e-mail or change to another one, hence two
  // buttons with separate handlers.
  Bind(PanelKit::PrimaryButton(guest, "save_btn", "SAVE ACCOUNT", {0, 330}, kButton), self, &LobbyMenuUI::OnSaveAccount);
  Bind(ScreenKit::SecondaryButton(guest, "signin_btn", "SIGN IN", {0, 170}, kButton), self, &LobbyMenuUI::OnSignIn);

  // 2: the account page of a player with an e-mail.
  Transform* login = MenuPage(t, "obj_account_login")->transform();
  backTo(ScreenKit::IconButton(login, "btn_back", PictureKit::Icon::BackArrow, {-340, 820}), LobbyMenuUI::kMenu);
  PanelKit::Title(login, "txt_title", "ACCOUNT", {60, 820}, {500, 100});
  PanelKit::Body(login, "txt_signed_in", "Signed in as", {0, 600}, {760, 60})->SetAlignment(TextAnchor::MiddleCenter);
  PanelKit::Label(login, "txt_email", "", {0, 520}, {760, 80}, Style::kTitleSmall, true, Style::kText);
  Bind(ScreenKit::SecondaryButton(login, "logout_btn", "LOG OUT", {0, 330}, kButton), self, &LobbyMenuUI::OnLogout,
       false);

  // 3: settings.
  Transform* setting = MenuPage(t, "obj_setting")->transform();
  backTo(ScreenKit::IconButton(setting, "btn_back", PictureKit::Icon::BackArrow, {-340, 820}), LobbyMenuUI::kMenu);
  PanelKit::Title(setting, "txt_title", "SETTINGS", {60, 820}, {500, 100});
  ScreenKit::Switch(setting, "tgl_audio", "Sound effects", {0, 600}, 760);
  return panel;
}

SettingUI* AccountPanels::Settings(Transform* panels) {
  // The view goes on the outer object and all that is visible on the inner one. Hiding the content
  // therefore leaves the view's own object active, so it can show the content again.
  GameObject* root = PanelKit::NewStretched(panels, "SettingUI");
  GameObject* content = PanelKit::NewStretched(root->transform(), "obj_setting_root");
  Transform* t = content->transform();
  PanelKit::Backdrop(t);
  // Centred at 40 and 1100 high, the panel spans y from -510 to 590. The title at 500 and the last
  // button at -390 both fall inside.
  PanelKit::Panel(t, "bg", {0, 40}, {900, 1100});
  PanelKit::Title(t, "txt_title", "SETTINGS", {0, 500}, {600, 100});
  Toggle* sound = ScreenKit::Switch(t, "tgl_sound", "Sound effects", {0, 340}, 720);
  Toggle* vibration = ScreenKit::Switch(t, "tgl_vibration", "Vibration", {0, 210}, 720);
  Toggle* music = ScreenKit::Switch(t, "tgl_music", "Music", {0, 80}, 720);
  Button* contact = ScreenKit::SecondaryButton(t, "contact_btn", "CONTACT US", {0, -90}, kButton);
  Button* service = ScreenKit::SecondaryButton(t, "service_btn", "TERMS OF SERVICE", {0, -240}, kButton);
  Button* privacy = ScreenKit::SecondaryButton(t, "privacy_btn", "PRIVACY POLICY", {0, -390}, kButton);
  Button* close = ScreenKit::IconButton(t, "btn_close", PictureKit::Icon::Close, {360, 500});
  content->SetActive(false);
  // The toggles and the content are handed over directly, so here the names are not needed for
  // lookup. The controls have to exist first, which is why the view is added after them.
  SettingUI* view = root->AddComponent<SettingUI>([&](SettingUI& s) {
    s.soundToggle = sound;
    s.vibrationToggle = vibration;
    s.musicToggle = music;
    s.UIParent = content;
  });
  auto self = view->handle<SettingUI>();
  // Bound only now because the handle comes from the view, which did not exist when the buttons
  // were made.
  Bind(contact, self, &SettingUI::contactClick, false);
  Bind(service, self, &SettingUI::serviceClick, false);
  Bind(privacy, self, &SettingUI::safeClick, false);
  Bind(close, self, &SettingUI::hideUI);
  return view;
}

}  // namespace bd
