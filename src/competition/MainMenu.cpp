/*
 * Drives the home screen: Start opens the top panel, sets the music, shows the best practice score
 * and raises the new-player guide when it is due. The click handlers then lead to the lobby,
 * practice, the name entry or the settings. Other panels are reached through UIManager or through
 * static callbacks their owners set, and a missing one is skipped or logged. The gift handlers are
 * separate and only run a fade and a timed particle effect.
 */
#include "competition/MainMenu.h"

#include "competition/GameLobbyUI.h"
#include "competition/PracticeGame.h"
#include "competition/WidgetLookup.h"
#include "competition/TopPanelUI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/AppEvents.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "game/GameData.h"
#include "net/APIManager.h"
#include "sdk/TrackerManager.h"
#include "engine/ui/Text.h"
#include "ui/LocalizedText.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {

template <class T>
T* Panel() {
  // Null when there is no UIManager, so callers test the result before using it.
  return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
}

void ButtonSound() {
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
}

}  // namespace

void MainMenu::Awake() {
  if (!guideCanvas && scene()) guideCanvas = scene()->Find("GuideCanvas");
  // Hidden here so that the guide appears only once ShowGuideIfDue in Start has found it due.
  if (guideCanvas) guideCanvas->SetActive(false);
  WidgetLookup::Component(txt_practice_best, transform(), "txt_practice_best");
}

void MainMenu::Start() {
  if (TopPanelUI* top = Panel<TopPanelUI>()) top->OpenUI();
  if (SoundManager::instance) SoundManager::instance->CheckOutBgm(false);
  RefreshPracticeBest();
  ShowGuideIfDue();
}

void MainMenu::RefreshPracticeBest() {
  if (!txt_practice_best) return;
  const int best = PracticeGame::BestScore();
  // A best score of 0 hides the label altogether.
  txt_practice_best->gameObject()->SetActive(best > 0);
  txt_practice_best->SetText(LocalizedText("string_practice_best", {std::to_string(best)}));
}

void MainMenu::OnPracticeClick() {
  ButtonSound();
  // The welcome stays due: it shows again when the player comes home.
  if (guideCanvas) guideCanvas->SetActive(false);
  PracticeGame::Begin();
}

void MainMenu::ShowGuideIfDue() {
  // The log-in reply's guide flag: a new player is led to the name entry and the tutorial room
  // before the lobby. The flag goes off once the tutorial's result is in.
  APIManager* api = APIManager::Instance;
  // Without log-in data the new-player flag is not consulted and the guide stays hidden.
  if (!guideCanvas || !api || !api->PlayerData().LoginData() || !api->PlayerData().IsNewPlayerGuide()) return;
  guideCanvas->SetActive(true);
  TriggerGuideHand();
  AppEvents::Emit("guide", {{"step", "welcome"}});
}

void MainMenu::OnPlayClick(int /*reducePower*/) {
  if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) {
    // Passing true lets the lobby's record check resume an unfinished match. The match page is
    // selected after opening, so the player lands on the rooms whichever page was shown before.
    lobby->OpenUI(true);
    lobby->SelectMatchPage();
  }
  ButtonSound();
  TrackerManager::ClickToPlayGame();
}

void MainMenu::OnGuideClick() {
  // The welcome canvas is taken down before the name entry opens, so the two do not overlap.
  if (guideCanvas) guideCanvas->SetActive(false);
  AppEvents::Emit("guide", {{"step", "profile"}});
  if (openInputUserInfo) openInputUserInfo();
  else GameLog::Error(">>>>>home: no name entry screen in this build");
}

void MainMenu::RateGame() { ButtonSound(); }

void MainMenu::OpenShopUI() { ButtonSound(); }

void MainMenu::OpenSettingUI() {
  ButtonSound();
  if (openSettings) openSettings();
  else GameLog::Error(">>>>>home: no settings screen in this build");
}

void MainMenu::updateGiftStatus() {
  if (!GameData::GiftAvalible() || !giftLableCanvasGroup) return;
  CanvasGroup* group = giftLableCanvasGroup;
  // The lambdas capture the group itself and not this menu, so the second fade, started from the
  // first one's completion, needs nothing from MainMenu. Out and back in takes 2 * 0.4 = 0.8
  // seconds.
  auto get = [group] { return group->alpha(); };
  auto set = [group](float a) { group->SetAlpha(a); };
  Tweens::Fade(group, get, set, 0.0f, kGiftFadeSeconds)->OnComplete([group, get, set] {
    Tweens::Fade(group, get, set, 1.0f, kGiftFadeSeconds);
  });
}

void MainMenu::OnGiftClick() {
  updateGiftStatus();
  if (giftBlackScreen) giftBlackScreen->SetActive(false);
  if (giftParticle) giftParticle.Instantiate(transform());
  // The delayed call is registered under a name and runs kGiftParticleSeconds, 2 seconds, after
  // the click.
  Invoke("HideGiftParticle", [this] { HideGiftParticle(); }, kGiftParticleSeconds);
}

void MainMenu::HideGiftParticle() {
  if (giftBlackScreen) giftBlackScreen->SetActive(false);
}

void MainMenu::TriggerGuideHand() {
  if (guideHand) guideHand->SetActive(true);
}

}  // namespace bd
