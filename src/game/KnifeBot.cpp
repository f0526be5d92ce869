#include "game/KnifeBot.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Screen.h"
#include "game/Boom.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/Knife.h"

namespace bd {

using namespace engine;

namespace {

// Degrees between two angles, 0..180.
float AngularDistance(float a, float b) {
  float d = std::fabs(WrapDegrees(a) - WrapDegrees(b));
  return d > 180 ? 360 - d : d;
}

// A wheel pops in over 0.3 s; its rim is where it will stay only after that.
constexpr float kWheelSettleSeconds = 0.4f;
// With no free angle for this long, the bot throws anyway (a full wheel).
constexpr float kGiveUpSeconds = 4.0f;

}  // namespace

KnifeBot::KnifeBot(Settings settings) : settings_(settings) {
  rng_ = settings.seed;
  if (rng_ == 0) {
    std::random_device rd;
    rng_ = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ 0x9E3779B97F4A7C15ULL;
  }
}

std::shared_ptr<KnifeBot> KnifeBot::Install(Engine& engine, Settings settings) {
  auto bot = std::make_shared<KnifeBot>(settings);
  engine.AddSystem(bot);
  return bot;
}

float KnifeBot::Uniform() {
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return static_cast<float>((rng_ * 0x2545F4914F6CDD1DULL) >> 40) / static_cast<float>(1 << 24);
}

float KnifeBot::PredictLandingAngle(const Circle& wheel, float leadSeconds, float frameStep) {
  float parent = wheel.transform()->parent() ? wheel.transform()->parent()->rotation() : 0.0f;
  // A knife flying straight up meets the rim at the wheel's bottom: world direction (0, -1),
  // which is the wheel angle 90 plus the wheel's turn.
  return WrapDegrees(90.0f + parent + wheel.PredictLocalRotation(leadSeconds, frameStep));
}

bool KnifeBot::IsFree(const Circle& wheel, float angle, float knifeClearance, float bombClearance) {
  for (const RegionItem& r : wheel.regionList) {
    GameObject* obj = r.itemObj.get();
    if (!obj || obj->IsDestroying()) continue;
    float d = AngularDistance(angle, static_cast<float>(r.ag));
    if (r.type == ItemType::Knife && d < knifeClearance) return false;
    if (r.type == ItemType::Boom && d < bombClearance) {
      Boom* b = obj->GetComponent<Boom>();
      if (!b || !b->IsHited()) return false;
    }
  }
  return true;
}

void KnifeBot::Tap() {
  Vec2 at{Screen::width() * 0.5f, Screen::height() * 0.82f};
  Input::Feed(InputEvent(InputEvent::Type::PointerDown, at));
  releaseNext_ = true;
  throwFrame_ = Time::frameCount();
}

void KnifeBot::PreUpdate(Scene& scene) {
  if (!Engine::Exists() || &scene != Engine::Get().Scenes().ActiveScene()) return;
  if (releaseNext_) {
    Input::Feed(InputEvent(InputEvent::Type::PointerUp, Input::mousePosition()));
    releaseNext_ = false;
  }
  GamePlayManager* m = GamePlayManager::instance.get();
  if (!m || m->gameEnded() || GameData::isGameOver) {
    plan_ = Plan::None;
    tracked_.reset();
    gameSeen_ = nullptr;  // the next game starts its own clock
    return;
  }
  Knife* knife = m->currentKnife.get();
  Circle* wheel = m->currentCircle.get();

  // Learn the travel time from the last aimed knife: frames from the tap to its landing.
  if (Knife* flown = tracked_.get()) {
    if (flown->isHitted) {
      if (wheel && flown->transform()->parent() == wheel->transform()) {
        landedOne_ = true;
        float n = static_cast<float>(Time::frameCount() - throwFrame_);
        leadFrames_ = leadFrames_ < 0 ? n : leadFrames_ * 0.7f + n * 0.3f;
      }
      tracked_.reset();
    }
  } else {
    tracked_.reset();
  }

  if (!knife || knife->isFire || !wheel || wheel->IsReleasing()) {
    plan_ = Plan::None;
    wheelSeen_ = wheel;
    wheelAge_ = 0;
    return;
  }
  float dt = Time::deltaTime();
  if (m != gameSeen_) {
    gameSeen_ = m;
    gameAge_ = 0;
    landedOne_ = false;
  }
  gameAge_ += dt;
  if (gameAge_ < settings_.holdSeconds) return;
  if (wheel != wheelSeen_) {
    wheelSeen_ = wheel;
    wheelAge_ = 0;
  }
  wheelAge_ += dt;
  // The knife slides into place and the wheel pops in before a throw is worth judging.
  if (std::fabs(knife->transform()->localPosition().y) > 0.01f || wheelAge_ < kWheelSettleSeconds) return;

  if (plan_ == Plan::None) {
    plan_ = Uniform() < settings_.skill ? Plan::Aim : Plan::Blind;
    blindWait_ = Uniform() * 0.8f;
    waited_ = 0;
  }
  waited_ += dt;
  bool throwNow = false;
  if (plan_ == Plan::Blind) {
    throwNow = waited_ >= blindWait_;
    if (throwNow) ++blind_;
  } else {
    float frames = leadFrames_;
    if (frames < 0) {
      // Before the first landing: straight-line flight from the spawn point to the rim.
      float rim = wheel->transform()->position().y - wheel->RimRadius() * wheel->transform()->lossyScale().y;
      float distance = std::max(rim - knife->transform()->position().y, 0.1f);
      float mass = knife->rb ? std::max(knife->rb->mass(), 1e-3f) : 1.0f;
      float speed = std::max(knife->speed / mass, 1.0f);
      frames = distance / speed / std::max(dt, 1e-4f) + 1;
    }
    float lead = std::round(frames) * dt;
    float angle = PredictLandingAngle(*wheel, lead, dt);
    // The knife passes the handles of the stuck knives just before it lands.
    float early = PredictLandingAngle(*wheel, std::max(lead - 2 * dt, 0.0f), dt);
    if (settings_.throwIntoKnives && landedOne_) {
      // Straight at a stuck knife: a lost life each time, and nothing after the last landing.
      throwNow = !IsFree(*wheel, angle, 3.0f, 0) || waited_ > kGiveUpSeconds;
    } else {
      throwNow = (IsFree(*wheel, angle, settings_.knifeClearance, settings_.bombClearance) &&
                  IsFree(*wheel, early, settings_.knifeClearance * 0.7f, 0)) ||
                 waited_ > kGiveUpSeconds;
    }
    if (throwNow) {
      ++aimed_;
      lastAim_ = angle;
    }
  }
  if (!throwNow) return;
  Tap();
  if (plan_ == Plan::Aim) tracked_ = knife->handle<Knife>();
  else tracked_.reset();
  plan_ = Plan::None;
}

}  // namespace bd
