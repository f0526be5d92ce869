/*
 * Fills a scene with fixed sample content to look at: a turning wheel with knives and a stream of
 * chips in the world, and a HUD of panels, icons, texts and a button on a canvas. The two halves
 * share only the scene they are added to. Texts, amounts and fill levels are constants, and no
 * game controller is involved; the movement comes from one endless tween and one looping particle
 * system.
 */
#include "scenes/RenderTestScene.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PictureKit.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"

namespace bd {

using namespace engine;

namespace {

constexpr float kWheelDiameter = 3.2f;
constexpr float kKnifeLength = 1.5f;
constexpr float kWheelY = 0.55f;

void World(Scene& scene) {
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();

  GameObject* wheel = scene.CreateObject("Wheel");
  wheel->transform()->SetLocalPosition({0, kWheelY});
  wheel->AddComponent<SpriteRenderer>([](SpriteRenderer& r) {
    PictureKit::WheelStyle style;
    style.worldDiameter = kWheelDiameter;
    style.seed = 7;
    r.SetSprite(PictureKit::Wheel(style));
    // Above the knives, which keep the default order, so the part of a blade inside the rim is
    // hidden; the chips go one higher.
    r.SetSortingOrder(1);
  });
  PictureKit::KnifeStyle knife;
  knife.worldLength = kKnifeLength;
  // Knives stuck in the wheel, tips towards its centre, turning with it.
  for (float angle : {-90.0f, 10.0f, 135.0f, 215.0f}) {
    GameObject* k = scene.CreateObject("Knife", wheel->transform());
    // The distance from wheel centre to knife centre is 1.6 + 0.75 - 0.3 = 2.05. The tip then sits
    // 1.3 from the centre, 0.3 inside the rim.
    float r = kWheelDiameter * 0.5f + kKnifeLength * 0.5f - 0.3f;
    k->transform()->SetLocalPosition(Vec2{1, 0}.Rotated(angle) * r);
    // The knife picture points up when unrotated. At -90 the knife hangs straight below the wheel
    // and gets rotation 0, tip up to the centre; at 10 it gets 100.
    k->transform()->SetLocalRotation(angle + 90);
    k->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) { s.SetSprite(PictureKit::Knife(knife)); });
  }
  // One turn takes 6 seconds, 60 degrees each second. Linear easing keeps the speed even where one
  // loop meets the next, and -1 repeats without end.
  Tweens::RotateZ(wheel->transform(), -360, 6)->SetEase(Ease::Linear).SetLoops(-1);

  GameObject* ready = scene.CreateObject("ReadyKnife");
  ready->transform()->SetLocalPosition({0, -2.75f});
  ready->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) { s.SetSprite(PictureKit::Knife(knife)); });

  // Wood chips where the last knife went in.
  GameObject* chips = scene.CreateObject("Chips");
  // The lowest rim point, y = 0.55 - 1.6 = -1.05. The object is not a child of the wheel, so the
  // chips keep coming from there while the wheel turns.
  chips->transform()->SetLocalPosition({0, kWheelY - kWheelDiameter * 0.5f});
  chips->AddComponent<ParticleSystem>([](ParticleSystem& p) {
    auto& s = p.settings();
    s.burst = 0;
    s.rate = 30;
    s.loop = true;
    s.direction = -90;
    s.spread = 120;
    s.speedMin = 1.0f, s.speedMax = 2.6f;
    s.sizeMin = 0.06f, s.sizeMax = 0.14f;
    s.startColor = Color::Hex(0xD9A066);
    // The second argument is the alpha: chips darken and fade to nothing instead of vanishing at
    // full strength.
    s.endColor = Color::Hex(0x8E5429, 0);
    s.seed = 42;
    s.sprite = PictureKit::Polygon({{2, 2}, {30, 8}, {24, 30}, {6, 22}}, 32, 32);
    p.SetSortingOrder(2);
  });
}

Text* Label(Transform* parent, const std::string& name, const std::string& text, int size, Color color, TextAnchor align,
            bool bold, Vec2 anchor, Vec2 pos, Vec2 box) {
  Text* t = UIFactory::CreateText(parent, name, text, size, color, align, bold, box);
  t->rectTransform()->SetAnchoredRect(anchor, pos, box);
  return t;
}

// A rounded pill with an icon and an amount.
void Balance(Transform* parent, const std::string& name, PictureKit::Icon icon, const std::string& amount, Color color,
             Vec2 pos) {
  Image* pill = UIFactory::CreateImage(parent, name, PictureKit::RoundedRect(36), {300, 72}, UIStyle::kField);
  pill->SetType(Image::Type::Sliced);
  pill->rectTransform()->SetAnchoredRect({1, 0.5f}, pos, {300, 72});
  Image* ic = UIFactory::CreateImage(pill->transform(), "icon", PictureKit::IconSprite(icon), {64, 64});
  ic->rectTransform()->SetAnchoredRect({0, 0.5f}, {6, 0}, {64, 64});
  Label(pill->transform(), "amount", amount, UIStyle::kTitleSmall, color, TextAnchor::MiddleRight, true, {1, 0.5f}, {-20, 0},
        {210, 60});
}

void Hud(Scene& scene) {
  Canvas* canvas = UIFactory::CreateCanvas(scene, "Canvas");
  Transform* root = canvas->transform();

  // Top bar.
  Image* bar = UIFactory::CreatePanel(root, "TopBar", {0, 150});
  RectTransform* brt = bar->rectTransform();
  // The anchors span the full top edge, so the size delta's x is relative to the parent's width:
  // -48 leaves 24 on each side, and a 1080-wide canvas gives a 1032-wide bar. It also replaces the
  // width of 0 given at creation.
  brt->SetAnchors({0, 1}, {1, 1});
  brt->SetPivot({0.5f, 1});
  brt->SetSizeDelta({-48, 150});
  brt->SetAnchoredPosition({0, -24});
  Image* head = UIFactory::CreateImage(bar->transform(), "Head", PictureKit::Avatar(2), {112, 112});
  head->rectTransform()->SetAnchoredRect({0, 0.5f}, {20, 0}, {112, 112});
  Label(bar->transform(), "Name", "Player 1024", UIStyle::kTitleSmall, UIStyle::kText, TextAnchor::LowerLeft, true, {0, 0.5f},
        {150, 24}, {330, 50});
  Label(bar->transform(), "Id", "ID 88231", 28, UIStyle::kTextSecondary, TextAnchor::UpperLeft, false, {0, 0.5f}, {150, -26},
        {330, 40});
  Balance(bar->transform(), "Gold", PictureKit::Icon::Coin, "12,480", UIStyle::kGold, {-340, 0});
  Balance(bar->transform(), "Money", PictureKit::Icon::Dollar, "$25.50", UIStyle::kMoney, {-24, 0});

  // Stage, score and lives.
  Label(root, "Stage", "STAGE 3", UIStyle::kTitle, UIStyle::kText, TextAnchor::MiddleCenter, true, {0.5f, 1}, {0, -225},
        {600, 64});
  // Five icons of 44 and four gaps of 18 make 292, the width the layout group fills; a change to
  // count, size or spacing must be made here too.
  GameObject* dots = UIFactory::CreateRect(root, "StageIcons", {5 * 44 + 4 * 18, 44})->gameObject();
  dots->GetComponent<RectTransform>()->SetAnchoredRect({0.5f, 1}, {0, -290}, {5 * 44 + 4 * 18, 44});
  dots->AddComponent<HorizontalLayoutGroup>([](HorizontalLayoutGroup& g) { g.SetSpacing(18); });
  for (int i = 0; i < 5; ++i) {
    // Icons 0 to 2 are lit, 3 is dim and 4 is a star; white keeps the star's own colours.
    SpritePtr pic = i == 4 ? PictureKit::IconSprite(PictureKit::Icon::Star) : PictureKit::Circle(64);
    Color c = i < 3 ? UIStyle::kPrimary : (i == 4 ? Color(1, 1, 1, 1) : UIStyle::kField);
    UIFactory::CreateImage(dots->transform(), "icon" + std::to_string(i), pic, {44, 44}, c);
  }
  Label(root, "Score", "128", UIStyle::kTitleLarge + 32, UIStyle::kText, TextAnchor::MiddleCenter, true, {0.5f, 1}, {0, -385},
        {600, 120});
  for (int i = 0; i < 3; ++i) {
    Image* h = UIFactory::CreateImage(root, "life" + std::to_string(i + 1),
                                      PictureKit::IconSprite(i < 2 ? PictureKit::Icon::Heart : PictureKit::Icon::HeartLost), {72, 72});
    // Steps of 84 with 72-wide hearts leave gaps of 12: x is 48, 132 and 216.
    h->rectTransform()->SetAnchoredRect({0, 0}, {48 + i * 84.0f, 300}, {72, 72});
  }

  // Bottom panel: countdown and a button.
  Image* panel = UIFactory::CreatePanel(root, "BottomPanel", {1000, 200});
  panel->rectTransform()->SetAnchoredRect({0.5f, 0}, {0, 40}, {1000, 200});
  Image* ringBg = UIFactory::CreateImage(panel->transform(), "TimerBg", PictureKit::Ring(256, 28), {136, 136}, UIStyle::kField);
  ringBg->rectTransform()->SetAnchoredRect({0, 0.5f}, {40, 0}, {136, 136});
  // The same ring picture is laid over the dim track; filled radially to 0.68 it covers about 245
  // of 360 degrees, and the track stays visible in the rest.
  Image* ring = UIFactory::CreateImage(ringBg->transform(), "Timer", PictureKit::Ring(256, 28), {136, 136}, UIStyle::kGold);
  ring->SetType(Image::Type::Filled);
  ring->SetFillMethod(Image::FillMethod::Radial360);
  ring->SetFillOrigin(2);
  ring->SetFillAmount(0.68f);
  Label(ringBg->transform(), "Seconds", "41", UIStyle::kTitleSmall, UIStyle::kText, TextAnchor::MiddleCenter, true, {0.5f, 0.5f},
        {0, 0}, {120, 60});
  Label(panel->transform(), "Hint", "Tap to throw.\nHit the wood, not the knives!", UIStyle::kBody, UIStyle::kTextSecondary,
        TextAnchor::MiddleLeft, false, {0, 0.5f}, {205, 0}, {420, 140});
  Button* b = UIFactory::CreateButton(panel->transform(), "Throw", "THROW", {300, UIStyle::kButtonHeight});
  b->gameObject()->GetComponent<RectTransform>()->SetAnchoredRect({1, 0.5f}, {-40, 0}, {300, UIStyle::kButtonHeight});
}

}  // namespace

void RenderTestScene::Build(Scene& scene) {
  Scene::AwakeScope scope(scene);
  World(scene);
  Hud(scene);
}

}  // namespace bd
