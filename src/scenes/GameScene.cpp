/*
 * Turns the designer data into a playable scene. Physics settings, missing managers, the camera
 * and the anchor objects come first, then the HUD under one canvas, and last the wheel templates
 * and the game controller. The controller has to come last, because its set-up callback takes
 * handles, sprites and templates made in the earlier steps. Overlays such as the combo badge are
 * built complete and then switched off, and the caller gets the controller back.
 */
#include "scenes/GameScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/PictureKit.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UIStyle.h"
#include "data/ConfigManager.h"
#include "game/CountdownLabel.h"
#include "game/GamePlayManager.h"
#include "game/KnifeCounter.h"
#include "scenes/GameDesign.h"
#include "scenes/GamePrefabs.h"
#include "ui/SoundManager.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {

// Switches off hit testing on a HUD graphic, so a tap on the score or a heart is not caught by it.
// Returning the argument with its concrete type lets it wrap a creation call in one expression.
template <class G>
G* NoHit(G* g) {
  g->SetRaycastTarget(false);
  return g;
}

// Creates a centred text that ignores taps. Offsets count from the anchor, so a top anchor such as
// {0.5, 1} takes a negative y to move down into the screen.
Text* HudText(Transform* parent, const std::string& name, const std::string& text, int size, Color color, Vec2 anchor,
              Vec2 position, Vec2 box, bool bold = true) {
  Text* t = NoHit(UIFactory::CreateText(parent, name, text, size, color, TextAnchor::MiddleCenter, bold, box));
  t->rectTransform()->SetAnchoredRect(anchor, position, box);
  return t;
}

// The heart-loss overlay: a big heart that swells and fades.
std::shared_ptr<AnimatorController> HeartLoseController() {
  auto c = std::make_shared<AnimatorController>();
  c->AddState({"idle", 1, true, 1, nullptr});
  // With t running from 0 to 1, the scale grows from 1 to 1.8 while the alpha falls from 0.85 to
  // 0; halfway they are 1.4 and 0.425.
  c->AddState({"heart_lose", 0.5f, false, 1, [](GameObject& obj, float t) {
                 float s = 1.0f + 0.8f * t;
                 obj.transform()->SetLocalScale({s, s});
                 // The animator sits on the parent object and the picture on its child, so the
                 // image is looked up below; 0.85 equals the alpha the heart is created with,
                 // which avoids a jump at the start.
                 if (auto* img = obj.GetComponentInChildren<Image>(true)) img->SetAlpha(0.85f * (1 - t));
               }});
  c->SetDefaultState("idle");
  return c;
}

}  // namespace

// Loads the design and passes it on even when errors were reported; each message reaches the log
// before any object is created.
GamePlayManager* GameScene::Build(Scene& scene) {
  std::vector<std::string> errors;
  GameDesign design = GameDesign::Load(errors);
  for (const std::string& e : errors) GameLog::Error(">>>>> game design: " + e);
  return Build(scene, design);
}

GamePlayManager* GameScene::Build(Scene& scene, const GameDesign& design) {
  Scene::AwakeScope scope(scene);

  // Physics of the scene: a fine step, so a fast knife meets the rim where it is drawn.
  Time::SetFixedDeltaTime(design.physicsStep);
  PhysicsWorld::Of(scene).SetGravity({0, design.gravity});

  // The managers the game needs; they stay for the process, and a copy brought by another scene
  // removes itself.
  if (!ConfigManager::Instance) {
    GameObject* cfg = scene.CreateObject("ConfigManager");
    cfg->AddComponent<ConfigManager>([](ConfigManager& c) { c._IsPersistent = true; });
  }
  if (!SoundManager::instance) {
    GameObject* sound = scene.CreateObject("SoundManager");
    // These values match those in LoadingSceneBuilder, which makes the sound manager when the app
    // arrives there first; change both together, or the music will depend on the first scene.
    sound->AddComponent<SoundManager>([](SoundManager& s) {
      s.Music.audioName = "music";
      s.Music.audioClip = ClipLibrary::Get(ClipLibrary::kMusicHome);
      s.Music.audioInGame = ClipLibrary::Get(ClipLibrary::kMusicGame);
      s.Music.loop = true;
      s.Music.volume = 0.6f;
      s.btnSfx = ClipLibrary::Get(ClipLibrary::kButtonClick);
    });
  }

  // --- world ---------------------------------------------------------------------------------
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>([&](Camera& c) {
    c.SetOrthographicSize(design.cameraOrthographicSize);
    c.SetBackgroundGradient(UIStyle::kBackgroundTop, UIStyle::kBackgroundBottom);
  });

  // An empty anchor; the halo below reads the same design point, so the two stay aligned when the
  // designer moves the wheel.
  GameObject* circleSpawn = scene.CreateObject("circleSpawnPoint");
  circleSpawn->transform()->SetPosition(design.circleSpawnPoint);
  // A soft halo behind the wheel.
  GameObject* halo = scene.CreateObject("Halo");
  halo->transform()->SetPosition(design.circleSpawnPoint);
  halo->AddComponent<SpriteRenderer>([](SpriteRenderer& s) {
    s.SetSprite(PictureKit::Circle(256, Color::Hex(0x3A4680)));
    // Slightly wider than the 3.75 units of a wheel picture at scale 1, leaving a rim of 0.075 on
    // each side; the lowest draw order keeps it behind knives and wheel.
    s.SetSize({3.9f, 3.9f});
    s.SetColor(Color(1, 1, 1, 0.35f));
    s.SetSortingOrder(GamePrefabs::kGlowOrder);
  });

  GameObject* knifeSpawn = scene.CreateObject("KnifeSpawnPoint");
  knifeSpawn->transform()->SetPosition(design.KnifeSpawnPoint);
  GameObject* rubbish = scene.CreateObject("rubbishCenter");

  // --- HUD -------------------------------------------------------------------------------------
  Canvas* canvas = UIFactory::CreateCanvas(scene, "Canvas", 10);
  Transform* ui = canvas->transform();

  Text* score = HudText(ui, "txt_score_value", "0", 110, UIStyle::kText, {0.5f, 1}, {0, -158}, {700, 140});
  Text* stageLabel = HudText(ui, "lblStage", "", 40, UIStyle::kTextSecondary, {0.5f, 1}, {0, -278}, {800, 60});

  // All five icons start with the off picture. Both pictures go to the controller later, along
  // with these handles in left-to-right order, so an index in the list is a place in the row.
  std::vector<Handle<Image>> icons;
  SpritePtr iconOn = PictureKit::Circle(64, UIStyle::kGold);
  SpritePtr iconOff = PictureKit::Circle(64, Color::Hex(0x4A5380));
  RectTransform* iconRow = UIFactory::CreateRect(ui, "StageIcons", {400, 70});
  iconRow->SetAnchoredRect({0.5f, 1}, {0, -338}, {400, 70});
  for (int i = 0; i < 5; ++i) {
    bool boss = i == 4;
    Vec2 size = boss ? Vec2{54, 54} : Vec2{30, 30};
    Image* icon = NoHit(UIFactory::CreateImage(iconRow->transform(), "StageIcon" + std::to_string(i + 1), iconOff, size));
    // Offsets step by 66 around the middle: -132, -66, 0, 66 and 132 for i from 0 to 4.
    icon->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {-132.0f + 66.0f * static_cast<float>(i), 0}, size);
    // The ring is a child of the last icon, so it moves with it; 74 against 54 leaves 10 units
    // around the icon.
    if (boss) {
      Image* ring = NoHit(UIFactory::CreateImage(icon->transform(), "BossRing", PictureKit::Ring(96, 10, UIStyle::kHeart),
                                                 {74, 74}));
      ring->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, 0}, {74, 74});
    }
    icons.push_back(icon->handle<Image>());
  }

  RectTransform* hearts = UIFactory::CreateRect(ui, "lifeCenter", {300, 90});
  hearts->SetAnchoredRect({0, 1}, {190, -96}, {300, 90});
  SpritePtr heartOn = PictureKit::IconSprite(PictureKit::Icon::Heart, 128);
  SpritePtr heartOff = PictureKit::IconSprite(PictureKit::Icon::HeartLost, 128);
  // Hearts are named 1 to 3 and step by 92, at x 40, 132 and 224; a width of 76 leaves gaps of 16.
  // All start full.
  for (int i = 0; i < 3; ++i) {
    Image* h = NoHit(UIFactory::CreateImage(hearts->transform(), std::to_string(i + 1), heartOn, {76, 76}));
    h->rectTransform()->SetAnchoredRect({0, 0.5f}, {40.0f + 92.0f * static_cast<float>(i), 0}, {76, 76});
  }

  Text* timer = HudText(ui, "txt_time", "", 52, UIStyle::kText, {1, 1}, {-130, -96}, {220, 80});
  timer->gameObject()->AddComponent<CountdownLabel>();

  // The combo badge, up and to the right of the wheel.
  Image* combo = NoHit(UIFactory::CreateImage(ui, "comboImage", PictureKit::RoundedRect(40), {210, 100}, UIStyle::kPrimary));
  combo->SetType(Image::Type::Sliced);
  combo->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {370, 330}, {210, 100});
  HudText(combo->transform(), "Text", "X2", 60, UIStyle::kText, {0.5f, 0.5f}, {0, 0}, {200, 90});
  // The controller gets a handle to this object, and the label is its child, so switching it on
  // shows both.
  combo->gameObject()->SetActive(false);

  Image* perfect = NoHit(UIFactory::CreateImage(ui, "perfectImage", PictureKit::RoundedRect(40), {360, 100}, UIStyle::kGold));
  perfect->SetType(Image::Type::Sliced);
  perfect->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, 40}, {360, 100});
  HudText(perfect->transform(), "Text", "PERFECT", 52, Color::Hex(0x141A33), {0.5f, 0.5f}, {0, 0}, {340, 90});
  perfect->gameObject()->SetActive(false);

  RectTransform* loseHeart = UIFactory::CreateRect(ui, "loseHeart", {260, 260});
  loseHeart->SetAnchoredRect({0.5f, 0.5f}, {0, 300}, {260, 260});
  NoHit(UIFactory::CreateImage(loseHeart->transform(), "Heart", heartOn, {260, 260}, Color(1, 1, 1, 0.85f)));
  loseHeart->gameObject()->AddComponent<Animator>([](Animator& a) { a.SetController(HeartLoseController()); });
  loseHeart->gameObject()->SetActive(false);

  RectTransform* canvasDown = UIFactory::CreateRect(ui, "canvasDown", {1080, 1920});
  // Stretching replaces the fixed 1080 by 1920 size given above, so the layer follows the canvas
  // on other screens.
  canvasDown->SetStretch();

  // The knife counter: a column of icons at the lower left.
  RectTransform* counterRect = UIFactory::CreateRect(ui, "KnifeCounter", {80, 1300});
  // The lower-left pivot makes 56, 70 the position of the column's own corner rather than of its
  // middle.
  counterRect->SetPivot({0, 0});
  counterRect->SetAnchoredRect({0, 0}, {56, 70}, {80, 1300});
  counterRect->gameObject()->AddComponent<KnifeCounter>([](KnifeCounter& k) {
    k.knifeIcon = GamePrefabs::KnifeIcon();
    k.activeColor = Color(1, 1, 1, 1);
    k.deactiveColor = Color::Hex(0x3A4270);
  });

  // --- the controller ---------------------------------------------------------------------------
  // Wheel pictures are painted at the size this screen draws them (a smaller window needs a
  // quarter of the pixels), never above the full-HD size.
  const float wheelOnScreen = GamePrefabs::kWheelPictureDiameter * static_cast<float>(Screen::height()) /
                              (2.0f * std::max(0.1f, design.cameraOrthographicSize));
  // With a camera size of 5, a 960-pixel screen gives 3.75 * 960 / 10 = 360 pixels, and 1920 gives
  // 720, cut to 640. Tiny windows still get 128. The floor of 0.1 above keeps a zero camera size
  // from dividing by zero, and a height of 0 takes the full size.
  const int wheelPx = Screen::height() > 0 ? std::clamp(static_cast<int>(std::ceil(wheelOnScreen)), 128, GamePrefabs::kWheelPicturePx)
                                           : GamePrefabs::kWheelPicturePx;
  std::vector<ObjectTemplate> wheels;
  for (const auto& w : design.circleTemplates) wheels.push_back(GamePrefabs::Wheel(w, false, wheelPx));
  std::vector<Bosses> bosses, bossRows;
  for (const auto& w : design.BossTemplates) bosses.push_back({w.name, GamePrefabs::Wheel(w, true, wheelPx)});
  for (const auto& w : design.BossConfigTemplates) bossRows.push_back({w.name, GamePrefabs::Wheel(w, true, wheelPx)});

  GameObject* controller = scene.CreateObject("GamePlayManager");
  auto* manager = controller->AddComponent<GamePlayManager>([&](GamePlayManager& m) {
    m.LevelStages = design.LevelStages;
    m.circleTemplates = wheels;
    m.BossTemplates = bosses;
    m.BossConfigTemplates = bossRows;
    m.bossLevelConfig = design.bossLevelConfig;
    m.circleSpawnPoint = circleSpawn->handle();
    m.circleWidthByScreen = design.circleWidthByScreen;
    m.knifeTemplate = GamePrefabs::Knife(design.knife);
    m.KnifeSpawnPoint = knifeSpawn->handle();
    m.boomTemplate = GamePrefabs::Bomb();
    m.spStarTemplate = GamePrefabs::Star();
    m.lifeCenter = hearts->gameObject()->handle();
    // lifeGreen holds the picture of a lost heart and lifeRed the full one, which is also what the
    // row starts with.
    m.lifeGreen = heartOff;
    m.lifeRed = heartOn;
    m.loseHeart = loseHeart->gameObject()->handle();
    m.lblStage = stageLabel->handle<Text>();
    m.stageIcons = icons;
    m.stageIconActiveSprite = iconOn;
    m.stageIconNormalSprite = iconOff;
    m.txt_score_value = score->handle<Text>();
    m.comboImage = combo->gameObject()->handle();
    m.perfectImage = perfect->gameObject()->handle();
    m.oneAni = GamePrefabs::ScorePop("+1", {0, 420});
    m.doubleAni = GamePrefabs::ScorePop("+2", {0, 420});
    m.bossFightStart = GamePrefabs::BossBanner("BOSS FIGHT", "Clear the boss wheel", UIStyle::kHeart);
    m.bossFightEnd = GamePrefabs::BossBanner("BOSS DEFEATED", "Well thrown!", UIStyle::kGold);
    m.bossFightStartSounds = {ClipLibrary::Get(ClipLibrary::kBossStart)};
    m.bossFightEndSounds = {ClipLibrary::Get(ClipLibrary::kBossEnd)};
    m.levelFaildAudio = ClipLibrary::Get(ClipLibrary::kLevelFailed);
    m.rubbishCenter = rubbish->handle();
    m.canvasDown = canvasDown->gameObject()->handle();
    m.isPauseThrow = false;
  });
  return manager;
}

}  // namespace bd
