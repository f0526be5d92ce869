/*
 * Keeps three toggles in step with the stored sound, vibration and music settings. Awake claims
 * the shared instance and gives MainMenu its callback, Start registers the back key handler and
 * wires the toggles, and OnDestroy gives the instance up. Whether the view counts as shown rests
 * on UIParent alone.
 */
#include "account/SettingUI.h"

#include "account/AccountLinks.h"
#include "competition/MainMenu.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace bd {

void SettingUI::Awake() {
  // A stored view that is no longer alive gives way to this one.
  if (intance && intance != this && intance->IsAlive()) return;
  intance = this;
  // Reads the instance when called instead of capturing this, so it does nothing once the view is
  // gone.
  MainMenu::openSettings = [] {
    if (SettingUI* view = SettingUI::intance) view->showUI();
  };
}

void SettingUI::OnDestroy() {
  // Only the owner clears the pointer; otherwise destroying a later, unused view would cut off the
  // first.
  if (intance == this) intance = nullptr;
}

void SettingUI::Start() {
  // Shown over the panels, this view is what the back key closes first.
  if (UIManager* ui = UIManager::Instance) {
    auto self = handle<SettingUI>();
    ui->RegisterBackHandler(
        [self] {
          SettingUI* view = self.get();
          // A hidden view answers false, so it claims the press only while shown.
          if (!view || !view->IsShown()) return false;
          view->hideUI();
          return true;
        },
        this);
  }
  if (soundToggle) soundToggle->onValueChanged.RemoveAllListeners();
  if (vibrationToggle) vibrationToggle->onValueChanged.RemoveAllListeners();
  updateUI();
  if (soundToggle)
    soundToggle->onValueChanged.AddListener([](bool on) {
      GameData::SetSound(on);
      if (on && SoundManager::instance) SoundManager::instance->PlaybtnSfx();
    });
  if (vibrationToggle)
    vibrationToggle->onValueChanged.AddListener([](bool on) {
      GameData::SetVibration(on);
      if (on && SoundManager::instance) SoundManager::instance->playVibrate();
    });
  if (musicToggle)
    musicToggle->onValueChanged.AddListener([](bool on) {
      GameData::SetMusic(on);
      // Called for both states, while the two switches above reach the sound manager only when
      // turned on.
      if (SoundManager::instance) SoundManager::instance->MusicSwitch(on);
    });
}

void SettingUI::updateUI() {
  // Without notification, or each refresh would store the values again and run MusicSwitch.
  if (soundToggle) soundToggle->SetIsOnWithoutNotify(GameData::Sound());
  if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(GameData::Vibration());
  if (musicToggle) musicToggle->SetIsOnWithoutNotify(GameData::Music());
}

void SettingUI::showUI() {
  // The menu's audio switch may have changed the sound setting since the view started.
  updateUI();
  if (UIParent) UIParent->SetActive(true);
}

bool SettingUI::IsShown() const { return UIParent && UIParent->activeSelf(); }

void SettingUI::hideUI() {
  if (UIParent) UIParent->SetActive(false);
}

void SettingUI::serviceClick() { AccountLinks::OpenTermsOfService(); }
void SettingUI::safeClick() { AccountLinks::OpenPrivacy(); }
void SettingUI::contactClick() { AccountLinks::OpenContactMail(PlayerInfo::AFID()); }

}  // namespace bd
