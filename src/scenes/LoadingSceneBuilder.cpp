#include "scenes/LoadingSceneBuilder.h"

#include "data/ConfigManager.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/APIManager.h"
#include "scenes/CommonPanelBuilder.h"
#include "startup/LoadManager.h"
#include "startup/LoadingLayer.h"
#include "startup/StartupWiring.h"
#include "ui/PanelKit.h"
#include "ui/SoundManager.h"

namespace bd {

using namespace engine;

namespace {

constexpr Vec2 kBarSize{800, 44};
constexpr float kBarInset = 10;
constexpr float kBarY = -560;

// The process-wide managers the start-up and the home scene need. They survive scene loads, so
// they are only made when the app first arrives here.
void EnsureProcessManagers(Scene& scene) {
  if (!APIManager::Instance || !APIManager::Instance->IsAlive()) {
    GameObject* obj = scene.CreateObject("APIManager");
    obj->AddComponent<APIManager>([](APIManager& m) { m._IsPersistent = true; });
  }
  if (!ConfigManager::Instance || !ConfigManager::Instance->IsAlive()) {
    GameObject* obj = scene.CreateObject("ConfigManager");
    obj->AddComponent<ConfigManager>([](ConfigManager& c) { c._IsPersistent = true; });
  }
  if (!SoundManager::instance || !SoundManager::instance->IsAlive()) {
    // The same music and click the game scene sets when it is the first scene.
    GameObject* obj = scene.CreateObject("SoundManager");
    obj->AddComponent<SoundManager>([](SoundManager& s) {
      s.Music.audioName = "music";
      s.Music.audioClip = ClipLibrary::Get(ClipLibrary::kMusicHome);
      s.Music.audioInGame = ClipLibrary::Get(ClipLibrary::kMusicGame);
      s.Music.loop = true;
      s.Music.volume = 0.6f;
      s.btnSfx = ClipLibrary::Get(ClipLibrary::kButtonClick);
    });
  }
}

void Logo(Transform* canvas) {
  // Two crossed knives over the title.
  for (float angle : {35.0f, -35.0f}) {
    GameObject* knife = PanelKit::NewCentered(canvas, "img_knife", {0, 330}, {110, 440});
    knife->transform()->SetLocalRotation(angle);
    knife->AddComponent<Image>([](Image& img) {
      img.SetSprite(PictureKit::Knife());
      img.SetPreserveAspect(true);
      img.SetRaycastTarget(false);
    });
  }
  PanelKit::Title(canvas, "txt_title", "BLADEDUEL", {0, 20}, {1000, 110}, 96);
  PanelKit::Label(canvas, "txt_subtitle", "KNIFE DUEL ARENA", {0, -70}, {1000, 60}, PanelKit::Style::kTitleSmall, true,
                 PanelKit::Style::kTextSecondary);
}

}  // namespace

void LoadingSceneBuilder::Build(Scene& scene) {
  StartupWiring::Install();
  EnsureProcessManagers(scene);

  CommonPanelBuilder::UIRoot ui = CommonPanelBuilder::NewUIRoot(scene);
  Transform* canvas = ui.canvasTransform;
  Logo(canvas);

  Image* barBg = PanelKit::RoundedRect(canvas, "img_fill_bg", {0, kBarY}, kBarSize, PanelKit::Style::kPanel);
  // A plain colour inside the rounded track: a cropped rounded picture would squash its ends.
  GameObject* fillObj = PanelKit::NewCentered(canvas, "img_fill", {0, kBarY},
                                             {kBarSize.x - 2 * kBarInset, kBarSize.y - 2 * kBarInset});
  Image* bar = fillObj->AddComponent<Image>([](Image& img) {
    img.SetColor(PanelKit::Style::kPrimary);
    img.SetRaycastTarget(false);
  });
  bar->SetType(Image::Type::Filled);
  bar->SetFillMethod(Image::FillMethod::Horizontal);
  bar->SetFillAmount(0);
  // Hidden while no points are reached.
  barBg->gameObject()->SetActive(false);
  bar->gameObject()->SetActive(false);

  GameObject* controller = scene.CreateObject("LoadManager", canvas);
  controller->AddComponent<LoadManager>([bar, barBg](LoadManager& m) {
    m.img_fill = bar;
    m.img_fill_bg = barBg;
  });

  // Move the manager's object after the scene's own pieces so its panels draw over them.
  ui.panels->SetAsLastSibling();
  CommonPanelBuilder::MessageBox(ui.panels);
  CommonPanelBuilder::ConnectionLost(ui.panels);
  CommonPanelBuilder::ExitConfirm(ui.panels);

  GameObject* overlay = PanelKit::NewStretched(canvas, "LoadingLayer");
  Image* veil = PanelKit::Backdrop(overlay->transform(), "bgImage");
  CommonPanelBuilder::Spinner(veil->transform(), "image", 160);
  veil->gameObject()->SetActive(false);
  overlay->AddComponent<LoadingLayer>([veil](LoadingLayer& l) {
    l.bgImage = veil->gameObject();
    l.image = veil->transform()->Find("image")->gameObject();
  });

  CommonPanelBuilder::ToastBubble(canvas);
}

}  // namespace bd
