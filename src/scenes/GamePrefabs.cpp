/*
 * Builds the templates from which the game makes its wheels, knives, bombs, stars, particle
 * effects and small overlay pieces. Each method does the costly or shared work once, such as
 * drawing the picture, and hands the result to a function that runs for each object made and
 * assembles its components. Wheels, bombs and stars also carry the templates of their own effects,
 * so these are built along with them. Colours, knife measures and wheel settings come from
 * GameDesign, while item sizes, trigger zones and particle numbers are set here.
 */
#include "scenes/GamePrefabs.h"

#include <memory>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PictureKit.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UIStyle.h"
#include "game/Boom.h"
#include "game/Circle.h"
#include "game/Knife.h"
#include "game/Star.h"

namespace bd {

using namespace engine;

namespace {

// Knife picture rows (of 256): the blade runs from the tip to row 150, the guard and handle
// from row 146 to the pommel at 253.
constexpr float kBladeEndRow = 150, kGuardRow = 146, kPommelRow = 253;

// The name and settings are captured by value, because the template is used after this call has
// returned.
ObjectTemplate Effect(const std::string& name, ParticleSystem::Settings settings) {
  return ObjectTemplate(name, [name, settings](Scene& scene, Transform* parent) {
    GameObject* obj = scene.CreateObject(name, parent);
    obj->AddComponent<ParticleSystem>([&](ParticleSystem& p) {
      p.SetSettings(settings);
      p.SetSortingOrder(GamePrefabs::kEffectOrder);
    });
    return obj;
  });
}

Color Darker(Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a); }

}  // namespace

// picturePx changes only how finely the wheel is drawn. Its size in the world is fixed by
// kWheelPictureDiameter, so any resolution fits the same collider.
ObjectTemplate GamePrefabs::Wheel(const GameDesign::Wheel& wheel, bool boss, int picturePx) {
  PictureKit::WheelStyle style;
  style.diameterPx = picturePx;
  style.worldDiameter = kWheelPictureDiameter;
  style.wood = wheel.look.wood;
  style.woodDark = wheel.look.woodDark;
  style.ring = wheel.look.ring;
  style.rim = wheel.look.rim;
  style.rings = wheel.look.rings;
  style.seed = wheel.look.grain;
  style.face = wheel.look.face || boss;
  SpritePtr sprite = PictureKit::Wheel(style);

  // A Circle attached to no object, which only holds the settings. Each wheel copies them from it,
  // and the shared pointer keeps it alive as long as the template. It is also handed to the
  // template itself, next to the build function.
  auto proto = std::make_shared<Circle>();
  proto->totalKnife = wheel.totalKnife;
  proto->levelHardConfig = wheel.levelHardConfig;
  proto->levelKnifeConfig = wheel.levelKnifeConfig;
  proto->isBoss = boss;
  proto->hitParticle = WoodChips(wheel.look.wood);
  proto->splashParticle = Splash();
  proto->WoodSplatParticle = WoodBurst(wheel.look.wood, wheel.look.woodDark);
  proto->BlueWoodSplatParticle = WoodBurst(Color::Hex(0x7FB3E6), Color::Hex(0x3C6E9E));
  proto->woodHitSfx = ClipLibrary::Get(ClipLibrary::kWoodHit);
  proto->LasthitSfx = ClipLibrary::Get(ClipLibrary::kLastHit);
  std::string name = wheel.name.empty() ? "Circle" : wheel.name;

  return ObjectTemplate(
      name,
      [name, sprite, proto](Scene& scene, Transform* parent) {
        GameObject* obj = scene.CreateObject(name, parent);
        obj->SetTag("Wood");
        obj->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) {
          s.SetSprite(sprite);
          s.SetSortingOrder(kWheelOrder);
        });
        // One body for the wheel and the knives stuck in it, which it carries.
        obj->AddComponent<Rigidbody2D>([](Rigidbody2D& rb) { rb.SetBodyType(RigidbodyType2D::Static); });
        // Half the diameter the picture was drawn for, so the collider's edge is the visible rim.
        // Change both together.
        obj->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(kWheelPictureDiameter * 0.5f); });
        obj->AddComponent<Circle>([&](Circle& c) { c.CopySettingsFrom(*proto); });
        return obj;
      },
      proto);
}

ObjectTemplate GamePrefabs::Knife(const GameDesign::Knife& k) {
  PictureKit::KnifeStyle style;
  style.widthPx = 80;
  style.lengthPx = 320;
  style.worldLength = k.worldLength;
  // The design measures the pivot from the top and the style from the bottom: 0.117 becomes 0.883.
  style.pivot = {0.5f, 1.0f - k.pivotFromTop};
  style.blade = k.blade;
  style.bladeShade = k.bladeShade;
  style.guard = k.guard;
  style.handle = k.handle;
  style.handleDark = k.handleDark;
  SpritePtr sprite = PictureKit::Knife(style);

  // Collider boxes in the knife's own units, measured from the pivot (the point that sits on the
  // rim): the blade box ends exactly there, so a knife stops with its tip in the wood.
  const float L = k.worldLength, width = L / 4;
  const float pivotRow = k.pivotFromTop * 256;
  // Turns a picture row into a height above the pivot, negative below it. With L = 2.2 and
  // pivotFromTop = 0.117 the pivot is at row 29.95, so row 150 gives (29.95 - 150) / 256 * 2.2,
  // about -1.03.
  auto rowY = [&](float row) { return (pivotRow - row) / 256.0f * L; };
  // The height stays positive only while the pivot lies above row 150, that is, with pivotFromTop
  // under about 0.586.
  const Vec2 bladeSize{width * 0.5f, rowY(pivotRow) - rowY(kBladeEndRow)};
  const Vec2 bladeCentre{0, (rowY(pivotRow) + rowY(kBladeEndRow)) * 0.5f};
  // The handle starts 4 rows above the blade's end, so the two boxes overlap and leave no gap
  // between them.
  const Vec2 handleSize{width * 0.55f, rowY(kGuardRow) - rowY(kPommelRow)};
  const Vec2 handleCentre{0, (rowY(kGuardRow) + rowY(kPommelRow)) * 0.5f};
  // The knife weighs 1 at its thrown scale, so an impulse is a speed in world units per second.
  const float s2 = kThrownKnifeScale * kThrownKnifeScale;
  // Mass is density times area, and scaling the knife scales its area by s2. With the default
  // measures the boxes add up to about 0.284 + 0.278 = 0.562 before scaling, the overlap counted
  // twice as the two colliders do.
  const float density = 1.0f / ((bladeSize.x * bladeSize.y + handleSize.x * handleSize.y) * s2);
  const float speed = k.speed, gravityScale = k.gravityScale;

  return ObjectTemplate("Knife", [=](Scene& scene, Transform* parent) {
    GameObject* obj = scene.CreateObject("Knife", parent);
    obj->SetTag("Knife");
    obj->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) {
      s.SetSprite(sprite);
      s.SetSortingOrder(kKnifeOrder);
    });
    obj->AddComponent<Rigidbody2D>([&](Rigidbody2D& rb) {
      // A kinematic body is not moved by gravity or contacts, so a new knife stays where it is
      // put. The gravity scale matters only once the body is made dynamic.
      rb.SetBodyType(RigidbodyType2D::Kinematic);
      rb.SetFreezeRotation(true);
      rb.SetGravityScale(gravityScale);
    });
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto& part : {std::pair{bladeSize, bladeCentre}, std::pair{handleSize, handleCentre}})
      obj->AddComponent<BoxCollider2D>([&](BoxCollider2D& c) {
        c.SetSize(part.first);
        c.SetOffset(part.second);
        c.SetDensity(density);
        c.SetFriction(0);
        // Both boxes start disabled, so a waiting knife touches nothing until they are enabled.
        c.SetEnabled(false);
      });
    // The bd:: is needed: inside this class plain Knife means the factory method, not the
    // component. The same holds for Star below.
    obj->AddComponent<bd::Knife>([&](bd::Knife& kn) {
      kn.speed = speed;
      kn.ThrowKnifeSfx = ClipLibrary::Get(ClipLibrary::kThrow);
      kn.knifeHitsfx = ClipLibrary::Get(ClipLibrary::kKnifeClash);
    });
    return obj;
  });
}

ObjectTemplate GamePrefabs::Bomb() {
  SpritePtr sprite = PictureKit::IconSprite(PictureKit::Icon::Bomb, 160);
  // Built once here and captured, so all bombs of this template share one explosion template.
  ObjectTemplate explosion = Explosion();
  return ObjectTemplate("Boom", [sprite, explosion](Scene& scene, Transform* parent) {
    GameObject* obj = scene.CreateObject("Boom", parent);
    obj->SetTag("Boom");
    obj->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) {
      s.SetSprite(sprite);
      s.SetSize({0.6f, 0.6f});
      s.SetSortingOrder(kItemOrder);
    });
    obj->AddComponent<Rigidbody2D>([](Rigidbody2D& rb) { rb.SetBodyType(RigidbodyType2D::Kinematic); });
    // The fuse zone reaches well beyond the bomb, outwards (the bomb's up axis, 1.25 world units
    // past the rim on a full-size wheel): a trigger is reported a physics step after the overlap
    // begins, and a knife at full speed (0.57 a step) must be caught a step before it reaches the
    // rim, so that it is lost rather than stuck.
    obj->AddComponent<BoxCollider2D>([](BoxCollider2D& c) {
      // Along the up axis the box runs from 0.53 - 0.78 = -0.25 to 0.53 + 0.78 = 1.31, so it also
      // covers the bomb itself.
      c.SetSize({0.5f, 1.56f});
      c.SetOffset({0, 0.53f});
      c.SetIsTrigger(true);
    });
    // The body of the bomb; a trigger as well, so that it never shoves a knife aside.
    obj->AddComponent<CircleCollider2D>([](CircleCollider2D& c) {
      c.SetRadius(0.2f);
      c.SetIsTrigger(true);
    });
    obj->AddComponent<Boom>([&](Boom& b) {
      b.boomHitAudio = ClipLibrary::Get(ClipLibrary::kBomb);
      b.boomEffect = explosion;
    });
    return obj;
  });
}

ObjectTemplate GamePrefabs::Star() {
  SpritePtr sprite = PictureKit::IconSprite(PictureKit::Icon::Star, 128);
  ObjectTemplate burst = StarBurst();
  return ObjectTemplate("Star", [sprite, burst](Scene& scene, Transform* parent) {
    GameObject* obj = scene.CreateObject("Star", parent);
    obj->SetTag("Star");
    obj->AddComponent<SpriteRenderer>([&](SpriteRenderer& s) {
      s.SetSprite(sprite);
      s.SetSize({0.4f, 0.4f});
      s.SetSortingOrder(kItemOrder);
    });
    obj->AddComponent<Rigidbody2D>([](Rigidbody2D& rb) { rb.SetBodyType(RigidbodyType2D::Kinematic); });
    obj->AddComponent<BoxCollider2D>([](BoxCollider2D& c) {
      // The same idea as the bomb's zone but shorter, from -0.18 to 0.72. Both shapes are
      // triggers, so a knife collects the star without being deflected.
      c.SetSize({0.36f, 0.9f});
      c.SetOffset({0, 0.27f});
      c.SetIsTrigger(true);
    });
    obj->AddComponent<CircleCollider2D>([](CircleCollider2D& c) {
      c.SetRadius(0.16f);
      c.SetIsTrigger(true);
    });
    obj->AddComponent<bd::Star>([&](bd::Star& st) {
      st.starHitClip = ClipLibrary::Get(ClipLibrary::kStar);
      st.effectTemplate = burst;
    });
    return obj;
  });
}

// The chips take the wheel's own wood colour and fade to a darker, fully transparent shade, so
// they do not vanish abruptly at the end of their life.
ObjectTemplate GamePrefabs::WoodChips(Color wood) {
  ParticleSystem::Settings s;
  s.burst = 12;
  s.duration = 0.05f;
  s.lifetimeMin = 0.25f;
  s.lifetimeMax = 0.55f;
  s.speedMin = 2.0f;
  s.speedMax = 5.0f;
  s.sizeMin = 0.05f;
  s.sizeMax = 0.12f;
  s.direction = -90;
  s.spread = 150;
  s.gravity = 14;
  s.startColor = wood;
  s.endColor = Darker(wood, 0.6f).WithAlpha(0);
  s.sprite = PictureKit::RoundedRect(6);
  return Effect("HitChips", s);
}

// A faint white puff that stays close to the hit: without gravity, the fastest and longest-lived
// particle covers at most 1.4 * 0.35 = 0.49 units from where it starts.
ObjectTemplate GamePrefabs::Splash() {
  ParticleSystem::Settings s;
  s.burst = 8;
  s.duration = 0.05f;
  s.lifetimeMin = 0.2f;
  s.lifetimeMax = 0.35f;
  s.speedMin = 0.6f;
  s.speedMax = 1.4f;
  s.sizeMin = 0.04f;
  s.sizeMax = 0.08f;
  s.gravity = 0;
  s.emitRadius = 0.2f;
  s.startColor = Color(1, 1, 1, 0.5f);
  s.endColor = Color(1, 1, 1, 0);
  return Effect("Splash", s);
}

// The pieces start spread over a radius of 1 rather than at one point, so the wheel seems to break
// up over its area. Wheel uses it twice, in the wood's colours and in fixed blue ones.
ObjectTemplate GamePrefabs::WoodBurst(Color wood, Color dark) {
  ParticleSystem::Settings s;
  s.burst = 46;
  s.duration = 0.05f;
  s.lifetimeMin = 0.6f;
  s.lifetimeMax = 1.2f;
  s.speedMin = 3.0f;
  s.speedMax = 8.0f;
  s.sizeMin = 0.12f;
  s.sizeMax = 0.3f;
  s.endSize = 0.6f;
  s.emitRadius = 1.0f;
  s.gravity = 12;
  s.drag = 0.4f;
  s.startColor = wood;
  s.endColor = dark.WithAlpha(0);
  s.sprite = PictureKit::RoundedRect(8);
  return Effect("WoodBurst", s);
}

// Gravity has the opposite sign to the wood effects, so the sparks drift the other way, while the
// drag slows them soon after the burst.
ObjectTemplate GamePrefabs::Explosion() {
  ParticleSystem::Settings s;
  s.burst = 36;
  s.duration = 0.05f;
  s.lifetimeMin = 0.3f;
  s.lifetimeMax = 0.7f;
  s.speedMin = 2.5f;
  s.speedMax = 6.0f;
  s.sizeMin = 0.1f;
  s.sizeMax = 0.26f;
  s.endSize = 0.2f;
  s.gravity = -1;
  s.drag = 1.5f;
  s.startColor = Color::Hex(0xFFD25A);
  s.endColor = Color::Hex(0xE74C3C, 0);
  return Effect("Explosion", s);
}

ObjectTemplate GamePrefabs::StarBurst() {
  ParticleSystem::Settings s;
  s.burst = 18;
  s.duration = 0.05f;
  s.lifetimeMin = 0.3f;
  s.lifetimeMax = 0.6f;
  s.speedMin = 1.5f;
  s.speedMax = 3.5f;
  s.sizeMin = 0.06f;
  s.sizeMax = 0.14f;
  s.gravity = 0;
  s.startColor = UIStyle::kGold;
  s.endColor = UIStyle::kGold.WithAlpha(0);
  return Effect("StarBurst", s);
}

// Near-white colours of its own, independent of the knife in GameDesign, so changing the design
// leaves the icon as it is.
ObjectTemplate GamePrefabs::KnifeIcon() {
  PictureKit::KnifeStyle style;
  style.blade = Color(1, 1, 1);
  style.bladeShade = Color::Hex(0xD0D4DC);
  style.guard = Color::Hex(0xE6E8EE);
  style.handle = Color::Hex(0xF2F2F2);
  style.handleDark = Color::Hex(0xDADDE3);
  SpritePtr sprite = PictureKit::Knife(style);
  return ObjectTemplate("KnifeIcon", [sprite](Scene&, Transform* parent) {
    // Icons stack upwards from the counter's bottom edge, one slot per live icon before this one
    // (a plain position is far cheaper every frame than a layout group).
    int slot = 0;
    // Counted before the new image is created, or it would count itself. Destroyed icons can still
    // be listed as children, so they are skipped along with inactive ones. Without a parent the
    // slot stays 0.
    if (parent)
      for (Transform* ch : parent->children())
        if (ch->gameObject()->activeSelf() && !ch->gameObject()->IsDestroying()) ++slot;
    Image* img = UIFactory::CreateImage(parent, "KnifeIcon", sprite, {24, 92});
    img->SetRaycastTarget(false);
    // A slot is 102 high, the icon's 92 plus a gap of 10: with three live icons the next one sits
    // at 306. The position is set once and does not follow later removals.
    img->rectTransform()->SetAnchoredRect({0.5f, 0}, {0, 102.0f * static_cast<float>(slot)}, {24, 92});
    return img->gameObject();
  });
}

// The texts and the accent colour are fixed in the template, so another boss needs another
// template. No part takes raycasts, so touches pass through the banner.
ObjectTemplate GamePrefabs::BossBanner(const std::string& title, const std::string& subtitle, Color accent) {
  return ObjectTemplate("BossBanner", [=](Scene&, Transform* parent) {
    Image* panel = UIFactory::CreatePanel(parent, "BossBanner", {940, 300});
    panel->SetRaycastTarget(false);
    panel->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, 120}, {940, 300});
    Image* stripe = UIFactory::CreateImage(panel->transform(), "Stripe", PictureKit::RoundedRect(8), {860, 10}, accent);
    stripe->rectTransform()->SetAnchoredRect({0.5f, 1}, {0, -34}, {860, 10});
    stripe->SetRaycastTarget(false);
    Text* t = UIFactory::CreateText(panel->transform(), "Title", title, 84, accent, TextAnchor::MiddleCenter, true, {900, 120});
    t->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, 22}, {900, 120});
    t->SetRaycastTarget(false);
    Text* sub = UIFactory::CreateText(panel->transform(), "Subtitle", subtitle, UIStyle::kTitleSmall, UIStyle::kTextSecondary,
                                      TextAnchor::MiddleCenter, false, {900, 60});
    // The two text centres are 22 + 78 = 100 apart and half their heights add up to 60 + 30 = 90,
    // which leaves 10 between the boxes.
    sub->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, -78}, {900, 60});
    sub->SetRaycastTarget(false);
    GameObject* obj = panel->gameObject();
    obj->AddComponent<SkeletonAnimation>([](SkeletonAnimation& a) {
      a.AddAnimation("newAnimation", 0.9f);
      a.SetEffect(SkeletonAnimation::Effect::Pop);
    });
    // The banner is handed over hidden, so the caller has to activate it to show it.
    obj->SetActive(false);
    return obj;
  });
}

// Text and position belong to the template, so each different pop needs its own. Only the label is
// made here: moving, fading and removing it are left to the caller.
ObjectTemplate GamePrefabs::ScorePop(const std::string& text, Vec2 position) {
  return ObjectTemplate("ScorePop", [=](Scene&, Transform* parent) {
    Text* t = UIFactory::CreateText(parent, "ScorePop", text, UIStyle::kTitle, UIStyle::kGold, TextAnchor::MiddleCenter, true,
                                    {300, 80});
    t->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, position, {300, 80});
    t->SetRaycastTarget(false);
    return t->gameObject();
  });
}

}  // namespace bd
