/*
 * Runs one wheel from its set-up to its break-up. Start draws a rotation program and a set of
 * pre-placed knives from the match seed, and ApplyRotation then chains one tween per step. Items
 * on the wheel are recorded as arcs in regionList, with regionTag marking the covered degrees;
 * placing an item searches them for a free angle, and blasts and throw checks test against them.
 * OnKnifeHit compares the manager's spawn count with totalKnife to decide when RelaseAllKnife ends
 * the wheel. Arcs use whole degrees 0..359, and one whose right is below its left passes through
 * 0.
 */
#include "game/Circle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/task/Task.h"
#include "engine/tween/Tweens.h"
#include "game/Boom.h"
#include "game/G_Configs.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/GameTools.h"
#include "game/Knife.h"
#include "game/KnifeCounter.h"
#include "game/Star.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/SoundManager.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {



void SetTreeVisible(GameObject* obj, bool on) {
  std::vector<SpriteRenderer*> sprites = obj->GetComponentsInChildren<SpriteRenderer>(true);
  for (auto* s : sprites) s->SetEnabled(on);
}

void SetTreeSortingOrder(GameObject* obj, int order) {
  std::vector<SpriteRenderer*> sprites = obj->GetComponentsInChildren<SpriteRenderer>(true);
  for (auto* s : sprites) s->SetSortingOrder(order);
}

// The match seed both rivals play. A game is always entered with match data; without it the
// wheel still works, on seed 0, and says so.
int MatchSeed() {
  auto* api = APIManager::Instance;
  if (api && api->playerData.matchInfoData && api->playerData.matchInfoData->mine)
    return api->playerData.matchInfoData->mine->seed;
  GameLog::Error(">>>>> no match data for the wheel, seed 0");
  return 0;
}

GameParam* CurrentGameParam() {
  auto* api = APIManager::Instance;
  return api ? &api->playerData.CurrentGameParam() : nullptr;
}

// Whether the arc A .. B (wrapping through 0 when B < A) meets a recorded region, by the rules of
// a blast.
bool RangeHitsRegion(int A, int B, const RegionItem& r) {
  int l1 = r.left, r1 = r.right;
  bool rangeWraps = B < A;
  // Two arcs that both pass through 0 share that degree, so they meet without further tests.
  if (rangeWraps && r1 < l1) return true;
  if (l1 < r1) {
    // A range through 0 is cut in two there: a blast at 10 of length 60 runs from 340 to 40, so a
    // region at 30..50 is tested against 340..359 and then against 0..40, where it meets.
    if (rangeWraps) return GameTools::IsOverlap(l1, r1, A, 359) || GameTools::IsOverlap(l1, r1, 0, B);
    return GameTools::IsOverlap(l1, r1, A, B);
  }
  // A region through 0 is the one that is cut instead: 350..10 becomes 350..359 and 0..10.
  return GameTools::IsOverlap(l1, 359, A, B) || GameTools::IsOverlap(0, r1, A, B);
}

}  // namespace

// Copies the designer settings only; arcs, landed knives and running tweens stay this wheel's own.
void Circle::CopySettingsFrom(const Circle& o) {
  totalKnife = o.totalKnife;
  levelHardConfig = o.levelHardConfig;
  levelKnifeConfig = o.levelKnifeConfig;
  isBoss = o.isBoss;
  isGuide = o.isGuide;
  hitParticle = o.hitParticle;
  splashParticle = o.splashParticle;
  WoodSplatParticle = o.WoodSplatParticle;
  BlueWoodSplatParticle = o.BlueWoodSplatParticle;
  woodHitSfx = o.woodHitSfx;
  LasthitSfx = o.LasthitSfx;
}

void Circle::Start() {
  auto* manager = GamePlayManager::instance.get();
  // 1. A boss plays the difficulty of the table row; it keeps its own look and name.
  if (isBoss && !isGuide && manager) {
    int i = manager->GetBossConfigIndexByLevel(GameData::Level());
    // An index outside the table leaves the boss with its own difficulty.
    if (i >= 0 && static_cast<size_t>(i) < manager->BossConfigTemplates.size()) {
      if (const Circle* row = manager->BossConfigTemplates[i].BossTemplate.Prototype<Circle>()) {
        levelHardConfig = row->levelHardConfig;
        levelKnifeConfig = row->levelKnifeConfig;
        totalKnife = row->totalKnife;
      }
    }
    if (manager->currentCircle) manager->currentCircle->totalKnife = totalKnife;
  }
  // 2. One icon per knife to land.
  if (auto* counter = KnifeCounter::intance.get()) counter->setUpCounter(totalKnife);

  int seed = MatchSeed();
  GameParam* param = CurrentGameParam();
  int hardIndex = -1, knifeIndex = -1;
  // 3. The rotation program.
  if (!levelHardConfig.empty()) {
    // h indexes the list directly, so this seeded draw has to stay below its upper bound. The
    // unseeded call in GenerteEnableRegionItem passes size - 1 instead; the two are not
    // interchangeable.
    int h = GameTools::GetRandomByTween(0, static_cast<int>(levelHardConfig.size()), seed);
    hardIndex = h;
    if (param) param->levelHardConfig = h;
    randomRotation = levelHardConfig[h].rotationConfig;
    if (!randomRotation.empty()) {
      // The index advances here and again inside ApplyRotation, so the program opens two entries
      // past the initial index: from 0 with five steps it opens on step 2. Removing either advance
      // changes the opening step.
      currentRoationIndex = (currentRoationIndex + 1) % static_cast<int>(randomRotation.size());
      ApplyRotation();
    }
  }
  // 4.
  InitRegionList();
  // 5. The pre-placed knives, from a fresh draw on the same seed.
  if (!levelKnifeConfig.empty()) {
    // SpawnKnife reads its angles through currentHardIndex, so this has to be set before the call.
    currentHardIndex = GameTools::GetRandomByTween(0, static_cast<int>(levelKnifeConfig.size()), seed);
    knifeIndex = currentHardIndex;
    if (param) param->levelKnifeConfig = currentHardIndex;
    if (!levelKnifeConfig[currentHardIndex].KnifeAngles.empty()) SpawnKnife();
  }
  // 6. Bombs from stage 3 on, boss included.
  if (GameData::Stage() > 2 && !isGuide && GameData::Level() > 7) SpawnBoom();

  // An index of -1 records that the list was empty and no draw took place.
  if (manager) manager->RecordWheel(GameData::Stage(), hardIndex, knifeIndex, totalKnife, seed);
  started_ = true;
}

// Plays the next step and is called again when that step's tween completes, so the program loops
// over its steps.
void Circle::ApplyRotation() {
  int m = static_cast<int>(randomRotation.size());
  if (m == 0) return;
  currentRoationIndex = (currentRoationIndex + 1) % m;
  const RotationVariation& step = randomRotation[currentRoationIndex];
  // Wrapping at each step keeps the angle from growing as the wheel turns on. PredictLocalRotation
  // needs the same start value, which is why it is kept in stepStartAngle_.
  float from = WrapDegrees(transform()->localRotation());
  transform()->SetLocalRotation(from);
  stepStartAngle_ = from;
  // A step of no length still takes a frame, so a program can never spin in place.
  float duration = std::max(step.time, 0.0f);
  // step.z is a turn relative to the start: from 100 with z = 300 the target is 400, not 40, which
  // keeps the direction and the full length of the turn.
  auto tween = Tweens::RotateZ(transform(), from + step.z, duration);
  if (step.curve.empty()) tween->SetEase(Ease::Linear);
  else tween->SetEase(step.curve);
  Handle<Circle> self = handle<Circle>();
  tween->OnComplete([self] {
    if (auto* c = self.get()) c->ApplyRotation();
  });
  rotationTween_ = tween;
}

void Circle::StopCircleRote() {
  if (rotationTween_) rotationTween_->Kill();
  // With the pointer dropped IsTurning is false, and PredictLocalRotation returns the resting
  // angle.
  rotationTween_.reset();
  if (bumpTween_) bumpTween_->Kill();
  bumpTween_.reset();
  Tweens::Kill(transform());
}

bool Circle::IsTurning() const { return rotationTween_ && rotationTween_->IsPlaying(); }

float Circle::RotationStepElapsed() const { return IsTurning() ? rotationTween_->Elapsed() : 0.0f; }

// Works out a future angle from the step data without touching the tween. With frameStep above 0
// it advances frame by frame, and time left over at the end of a step is dropped, since the next
// tween starts from zero. Otherwise it treats time as continuous and carries the remainder into
// the next step.
float Circle::PredictLocalRotation(float secondsAhead, float frameStep) const {
  if (!IsTurning() || randomRotation.empty()) return transform()->localRotation();
  int m = static_cast<int>(randomRotation.size());
  int i = currentRoationIndex;
  float start = stepStartAngle_;
  float e = rotationTween_->Elapsed();
  if (frameStep > 0) {
    // Rounded to whole frames: 0.13 s at 0.05 s a frame is 2.6, so 3 frames are played.
    int frames = static_cast<int>(std::lround(std::max(secondsAhead, 0.0f) / frameStep));
    float angle = transform()->localRotation();
    for (int f = 0; f < frames; ++f) {
      const RotationVariation& s = randomRotation[i];
      float d = std::max(s.time, 0.0f);
      e += frameStep;
      // With a step of 0.1 s, e = 0.08 and a frame of 0.05, e becomes 0.13: the step ends on this
      // frame and the extra 0.03 is discarded. A step of no length ends here too, so e / d below
      // cannot divide by 0.
      if (e >= d) {
        angle = start + s.z * s.Progress(1);
        start = WrapDegrees(angle);
        i = (i + 1) % m;
        e = 0;
      } else {
        angle = start + s.z * s.Progress(e / d);
      }
    }
    return angle;
  }
  float t = e + std::max(secondsAhead, 0.0f);
  // Each later step begins where the previous one stopped.
  for (int guard = 0; guard < 256; ++guard) {
    const RotationVariation& s = randomRotation[i];
    // The floor keeps t / d defined for a step of no length.
    float d = std::max(s.time, 1e-4f);
    if (t < d) return start + s.z * s.Progress(t / d);
    t -= d;
    start = WrapDegrees(start + s.z * s.Progress(1));
    i = (i + 1) % m;
  }
  // Reached when 256 steps were too short to cover the time asked for; the angle at the end of the
  // last one is returned.
  return start;
}

float Circle::RimRadius() const {
  auto* col = gameObject()->GetComponent<CircleCollider2D>();
  return col ? col->radius() : 1.0f;
}

int Circle::SortingOrder() const {
  auto* sr = gameObject()->GetComponent<SpriteRenderer>();
  return sr ? sr->sortingOrder() : 0;
}

void Circle::SetPictureVisible(bool on) {
  for (auto* s : gameObject()->GetComponents<SpriteRenderer>()) s->SetEnabled(on);
}

// Turns a position on the wheel into whole degrees counted clockwise from the positive x axis, the
// scale setPosInCircle also uses: (1, -1) gives 45, (-1, -1) 135, (-1, 1) 225 and (1, 1) 315. The
// centre gives 0.
int Circle::LandingAngle(Vec2 local) {
  double x = local.x, y = local.y;
  if (x == 0 && y == 0) return 0;
  // atan yields only -90..90, so the sign rules below choose the quadrant. For (-1, 1) it gives
  // -45, and the rule for x < 0, y >= 0 makes that 45 + 180 = 225.
  int b = static_cast<int>(std::nearbyint(std::atan(y / x) * 180.0 / 3.14159265358979323846));
  int c = (x >= 0 && y >= 0) ? 360 - b : b;
  if (x < 0 && y >= 0) c = std::abs(c) + 180;
  if (x < 0 && y <= 0) c = 180 - std::abs(c);
  if (x > 0 && y <= 0 && c < 0) c = -c;
  // The rules above miss three plain directions: the negative x axis (y exactly 0) comes out
  // as 0, straight down (x exactly +0) as -90 and the positive x axis as 360.
  if (x < 0 && y == 0) c = 180;
  // With x at -0 the division gives plus infinity and c is already 90, so only +0 needs this case.
  if (x == 0 && !std::signbit(x) && y < 0) c = 90;
  // A point just above the positive x axis rounds b to 0 and gives 360, which has to become 0 to
  // stay within 0..359.
  if (c >= 360) c -= 360;
  return c;
}

// Expects an angle in 0..359. An arc at 10 of length 30 gets left = -5 + 360 = 355 and right = 25,
// so it passes through 0. The halves use integer division: length 15 reaches 7 degrees to each
// side.
void Circle::RegionBounds(int angle, int length, int& left, int& right) {
  left = angle - length / 2;
  if (left < 0) left += 360;
  right = angle + length / 2;
  if (right >= 360) right %= 360;
}

void Circle::InitRegionList() {
  // Clears the marks but not regionList. It has to run before the knives are placed, or their
  // marks would be lost.
  std::fill(regionTag.begin(), regionTag.begin() + 360, 0);
}

int Circle::Comparer(const RegionItem& a, const RegionItem& b) { return a.left < b.left ? -1 : (a.left > b.left ? 1 : 0); }

// Records an arc and keeps the list sorted by left edge. An arc stays in the list after its object
// is gone, so TriggerBoom and CheckThrowLevel check the handle first.
void Circle::InertOneRegion(int angle, int length, ItemType type, GameObject* obj) {
  RegionItem r;
  r.type = type;
  r.ag = angle;
  if (obj) r.itemObj = obj->handle();
  RegionBounds(angle, length, r.left, r.right);
  regionList.push_back(r);
  std::sort(regionList.begin(), regionList.end(),
            [](const RegionItem& a, const RegionItem& b) { return Comparer(a, b) < 0; });
  UpdateReginTag(regionList);
}

void Circle::UpdateReginTag(const std::vector<RegionItem>& list) {
  for (const RegionItem& r : list) {
    // Clamped because both ends index regionTag.
    int l = std::clamp(r.left, 0, 359), rt = std::clamp(r.right, 0, 359);
    if (l < rt) {
      for (int d = l; d <= rt; ++d) regionTag[d] = 1;
    } else {
      // An arc of 355..25 marks 355 to 359 here and 0 to 25 in the second loop.
      for (int d = l; d <= 359; ++d) regionTag[d] = 1;
      for (int d = 0; d <= rt; ++d) regionTag[d] = 1;
    }
  }
}

// Tests the candidate's whole arc against the recorded ones, cutting whichever arc passes through
// 0 into two parts.
bool Circle::isAreadyInRegion(const RegionItem& cand) const {
  int l2 = cand.left, r2 = cand.right;
  for (const RegionItem& rec : regionList) {
    int l1 = rec.left, r1 = rec.right;
    if (r1 < l1 && r2 < l2) return true;
    if (l1 < r1) {
      bool hit = r2 < l2 ? (GameTools::IsOverlap(l1, r1, l2, 359) || GameTools::IsOverlap(l1, r1, 0, r2))
                         : GameTools::IsOverlap(l1, r1, l2, r2);
      if (hit) return true;
    } else if (GameTools::IsOverlap(l1, 359, l2, r2) || GameTools::IsOverlap(0, r1, l2, r2)) {
      return true;
    }
  }
  return false;
}

// Collects each degree at which an arc of this length stays clear of the recorded ones, then draws
// one of them.
int Circle::GenerteEnableRegionItem(int length) {
  std::vector<int> kept;
  kept.reserve(360);
  for (int i = 0; i < 360; ++i) {
    // A covered centre is skipped early, but an uncovered one is not enough: with 355..25
    // recorded, degree 30 is unmarked, yet an arc of length 20 there spans 20..40 and runs into
    // it.
    if (regionTag[i] != 0) continue;
    RegionItem cand;
    RegionBounds(i, length, cand.left, cand.right);
    if (!isAreadyInRegion(cand)) kept.push_back(i);
  }
  // A full wheel gives 0, and the caller then places its item there although the spot is taken.
  if (kept.empty()) return 0;
  // From the game's seeded stream, so both rivals (and the server's replay) face the same bombs.
  if (auto* manager = GamePlayManager::instance.get()) return kept[static_cast<size_t>(manager->DrawItemIndex(static_cast<int>(kept.size())))];
  return kept[GameTools::GetRandomByTween(0, static_cast<int>(kept.size()) - 1)];
}

// Puts obj on the rim, `space` units further out, at an angle counted clockwise from the positive
// x axis: 0 gives the direction (1, 0) and 90 gives (0, -1). A circle without a collider counts as
// radius 1.
void Circle::setPosInCircle(GameObject* circle, GameObject* obj, float angle, float space, float objAngelOffset) {
  if (!circle || !obj) return;
  float a = (angle + 90.0f) * kDeg2Rad;
  float radius = 1.0f;
  if (auto* col = circle->GetComponent<CircleCollider2D>()) radius = col->radius();
  Vec2 base = circle->transform()->localPosition();
  Vec2 dir{std::sin(a), std::cos(a)};
  obj->transform()->SetLocalPosition(base + dir * (radius + space));
  // This reduces to objAngelOffset - angle: a knife, with offset 90, at the bottom of the wheel
  // (angle 90) gets rotation 0.
  obj->transform()->SetLocalRotation(90.0f - (angle + 90.0f) + objAngelOffset);
}

void Circle::SpawnKnife() {
  auto* manager = GamePlayManager::instance.get();
  if (!manager) return;
  for (int a : levelKnifeConfig[currentHardIndex].KnifeAngles) {
    GameObject* obj = manager->knifeTemplate.Instantiate(transform());
    if (!obj) return;
    if (Knife* k = obj->GetComponent<Knife>()) {
      // Marked as fired and landed, since these knives start out in the wheel. They do not enter
      // hitedKnife; RelaseAllKnife finds them among the wheel's children.
      k->isHitted = true;
      k->isFire = true;
      k->SetBoxCollidersEnabled(true);
    }
    setPosInCircle(gameObject(), obj, static_cast<float>(a), 0, 90);
    InertOneRegion(a, G_Configs::KnifeRegion, ItemType::Knife, obj);
    obj->transform()->SetLocalScale({0.68f, 0.68f});
    if (auto* rb = obj->GetComponent<Rigidbody2D>()) rb->SetCarried(true);
  }
}

void Circle::SpawnBoom() {
  auto* manager = GamePlayManager::instance.get();
  if (!manager) return;
  GameObject* obj = manager->boomTemplate.Instantiate(transform());
  if (!obj) return;
  // Start calls this after SpawnKnife, so the search already sees the arcs of the pre-placed
  // knives.
  int a = GenerteEnableRegionItem(G_Configs::BommRegion);
  // Has to be the angle recorded below: TriggerBoom tells the bomb's own arc from the others by
  // comparing the two.
  if (Boom* b = obj->GetComponent<Boom>()) b->spAngle = a;
  setPosInCircle(gameObject(), obj, static_cast<float>(a), 0.25f, -90);
  obj->transform()->SetLocalScale({1, 1});
  InertOneRegion(a, G_Configs::BommRegion, ItemType::Boom, obj);
}

// Decides by the player's money whether this stage gets a star. Below 20 it does; from 20 to 90 it
// can until the level's star count N reaches P; above 90 it can from stage 3 on, where a full
// count still leaves a chance. A stage whose star was both spawned and hit gets no other.
bool Circle::GetSpawnStarEnable() {
  int level = GameData::Level();
  int P = PlayerInfo::GetStarNumsByLevel(level);
  int N = PlayerInfo::GetNowStarNumByLevel(level);
  int T = GameData::GetCurrentLevelStageConfig().totalStage;
  int s = GameData::Stage();
  float M = GameData::Money();
  if (PlayerInfo::GetSpawnStarTagByIndex(s) && PlayerInfo::GetHitStarTagByIndex(s)) return false;
  if (M >= 0 && M < 20) return true;
  if (M >= 20 && M <= 90) {
    if (N >= P) return false;
    // T - s + 1 is the number of stages left, this one included. With T = 5 and s = 2 that is 4:
    // if 2 stars are still due the result is left to chance, if 4 are due the star is certain.
    if (P - N < T - s + 1) return GameTools::GetRandomResult(50, 100);
    return true;
  }
  if (s >= 3 && M > 90) {
    if (N >= P || P - N < T - s + 1) return GameTools::GetRandomResult(50, 100);
    return true;
  }
  return false;
}

void Circle::SpawnStar() {
  auto* manager = GamePlayManager::instance.get();
  if (!manager || !GetSpawnStarEnable()) return;
  PlayerInfo::SetSpawnStarTagByIndex(GameData::Stage());
  PlayerInfo::AddStarNumByLevel(GameData::Level());
  GameObject* obj = manager->spStarTemplate.Instantiate(transform());
  if (!obj) return;
  int a = GenerteEnableRegionItem(G_Configs::StarRegion);
  if (Star* st = obj->GetComponent<Star>()) st->spAngle = a;
  setPosInCircle(gameObject(), obj, static_cast<float>(a), 0.25f, -90);
  obj->transform()->SetLocalScale({1.5f, 1.5f});
  InertOneRegion(a, G_Configs::StarRegion, ItemType::Star, obj);
}

std::vector<std::shared_ptr<RandomReward>> Circle::GetRewardConfigList() const {
  auto* manager = GamePlayManager::instance.get();
  if (!manager) return {};
  const auto& rows = isBoss ? manager->bossRewardConfigs : manager->circleRewardConfigs;
  float M = GameData::Money();
  // Money below 50 takes row 0, 50 to 75 row 1 and more than 75 row 2; a table without that row
  // gives an empty list.
  size_t row = M < 50 ? 0 : (M <= 75 ? 1 : 2);
  if (row >= rows.size()) return {};
  return rows[row].rewardConfig;
}

void Circle::playParticle(Vec2 pos, const ObjectTemplate& particle) {
  if (!particle) return;
  if (const GamePlayManager* m = GamePlayManager::instance.get(); m && !m->showEffects) return;
  GameObject* obj = particle.Instantiate(pos, 0, nullptr);
  if (!obj) return;
  // A system that already plays on creation is not started a second time.
  if (auto* ps = obj->GetComponentInChildren<ParticleSystem>(true))
    if (!ps->isPlaying()) ps->Play();
}

void Circle::Bump() {
  if (bumpTween_ && bumpTween_->IsActive() && !bumpTween_->IsComplete()) {
    bumpTween_->Kill();
    // The yoyo returns to the height it started from, so a bump begun part way up would leave the
    // wheel off its place. Resetting y to 0 first prevents that when knives land in quick
    // succession.
    transform()->SetLocalPosition({transform()->localPosition().x, 0});
  }
  bumpTween_ = Tweens::LocalMoveY(transform(), 0.1f, 0.05f);
  bumpTween_->SetEase(Ease::OutQuad).SetLoops(2, LoopType::Yoyo);
}

void Circle::OnKnifeHit(Knife* k) {
  auto* manager = GamePlayManager::instance.get();
  if (!k || !manager) return;
  // 1. Fixed to the wheel.
  if (k->rb) {
    k->rb->SetBodyType(RigidbodyType2D::Kinematic);
    k->rb->SetVelocity({0, 0});
    k->rb->SetAngularVelocity(0);
  }
  // Parenting comes before LandingAngle, which needs the position in the wheel's own space; a
  // world position would give an angle that ignores how far the wheel has turned.
  k->transform()->SetParent(transform(), true);
  // It turns with the wheel as part of the wheel's body, colliding as before.
  if (k->rb) k->rb->SetCarried(true);
  k->isHitted = true;
  hitedKnife.push_back(k->handle<Knife>());
  // 2.
  playParticle(k->transform()->position(), hitParticle);
  // 3-4. Its arc.
  int c = LandingAngle(k->transform()->localPosition());
  InertOneRegion(c, G_Configs::KnifeRegion, ItemType::Knife, k->gameObject());
  // 5.
  Bump();
  // 6.
  if (manager->totalSpawnKnife() < totalKnife) {
    if (manager->circleSpawnPoint) playParticle(manager->circleSpawnPoint->transform()->position(), splashParticle);
    // A knife that met a bomb still sticks and takes up its arc, but it is not reported as a hit
    // and makes no wood sound.
    if (k->isBoomed) return;
    manager->OnKnifeHit();
    SoundManager::PlaySfx(woodHitSfx, 1);
  } else {
    // The last knife ends the wheel even if it met a bomb, unless that bomb took the last life and
    // set isGameOver.
    if (!k->isBoomed) manager->OnKnifeHit();
    if (GameData::isGameOver) return;
    releasing_ = true;
    StartCoroutine(RelaseAllKnife());
    SoundManager::PlaySfx(LasthitSfx, 1);
  }
}

// Ends the wheel: it stops turning, bursts and disappears, then its knives, bombs and stars are
// thrown off as free bodies, and after a pause the game moves on.
Task Circle::RelaseAllKnife() {
  StopCircleRote();
  // Outside boss wheels the last digit of the stage decides: stages 3 and 12 use the wood burst,
  // stage 7 the blue one.
  const ObjectTemplate& burst =
      isBoss ? WoodSplatParticle : (GameData::Stage() % 10 < 5 ? WoodSplatParticle : BlueWoodSplatParticle);
  playParticle(transform()->position(), burst);
  SetPictureVisible(false);
  co_await WaitForSeconds(0.02f);

  int order = SortingOrder() + 1;
  // A copy, so the loop does not depend on the wheel's own child list staying unchanged.
  std::vector<Transform*> children = transform()->children();
  for (Transform* ch : children) {
    GameObject* obj = ch->gameObject();
    // Items already being destroyed, such as those caught in a blast, are left alone.
    if (!obj->IsAlive() || obj->IsDestroying()) continue;
    const std::string& tag = obj->tag();
    if (tag == "Knife") {
      Knife* k = obj->GetComponent<Knife>();
      if (!k) continue;
      k->SetBoxCollidersEnabled(false);
      if (k->rb) {
        // A carried body counts as part of the wheel's body, so this has to end before the knife
        // can fall on its own.
        k->rb->SetCarried(false);
        k->rb->SetBodyType(RigidbodyType2D::Dynamic);
        k->rb->SetGravityScale(2.5f);
        k->rb->SetFreezeRotation(false);
        // Gives a spin of up to 700 in either direction.
        k->rb->SetAngularVelocity(Random::Range(-20.0f, 20.0f) * 35.0f);
        k->rb->AddForce(Vec2{Random::Range(-10.0f, 10.0f), Random::Range(3.0f, 10.0f)}, ForceMode2D::Impulse);
      }
      k->SetSortingOrder(order);
      k->DestroyMe();
    } else if (tag == "Boom" || tag == "Star") {
      if (auto* rb = obj->GetComponentInChildren<Rigidbody2D>(true)) {
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->SetGravityScale(2.5f);
        rb->SetAngularVelocity(Random::Range(-20.0f, 20.0f) * 35.0f);
        rb->AddForce(Vec2{Random::Range(-6.0f, 6.0f), Random::Range(3.0f, 10.0f)}, ForceMode2D::Impulse);
      }
      if (auto* cc = obj->GetComponent<CircleCollider2D>()) cc->SetEnabled(false);
      SetTreeSortingOrder(obj, order);
    }
  }
  if (auto* cc = gameObject()->GetComponent<CircleCollider2D>()) cc->SetEnabled(false);
  co_await WaitForSeconds(1.5f);

  // The last stage of a level waits another 0.5 s: 0.02 + 1.5 + 0.5 = 2.02 s in all, against 1.52
  // s for other stages.
  if (GameData::Stage() == GameData::GetCurrentLevelStageConfig().totalStage) {
    Handle<Circle> self = handle<Circle>();
    Invoke("NextLevel", [self] {
      if (auto* c = self.get()) c->NextLevel();
    }, 0.5f);
  } else if (auto* manager = GamePlayManager::instance.get()) {
    manager->NextLevel();
  }
}

// Gives a lost knife back by lowering the spawn count. With totalKnife 8 and 8 spawned, the count
// drops to 7, so a knife landing at that count is not yet taken for the last.
void Circle::OnKnifeDead() {
  auto* manager = GamePlayManager::instance.get();
  if (!manager) return;
  manager->SetTotalSpawnKnife(manager->totalSpawnKnife() - 1);
  if (auto* counter = KnifeCounter::intance.get()) counter->setHitedKnife(manager->totalSpawnKnife());
}

// Removes the items whose arcs meet the blast. Boom passes its own angle and a length of 60, so a
// bomb at 10 clears 340 through 0 to 40.
void Circle::TriggerBoom(int boomPoint, int boomRegionLength) {
  int h = boomRegionLength / 2;
  int A = boomPoint - h;
  if (A < 0) A += 360;
  int B = boomPoint + h;
  if (B >= 360) B %= 360;
  std::vector<RegionItem> regions = regionList;  // removal below never edits the list
  for (const RegionItem& r : regions) {
    // Skips the bomb's own arc, as the bomb fades out by itself.
    if (r.ag == boomPoint) continue;
    if (!RangeHitsRegion(A, B, r)) continue;
    GameObject* obj = r.itemObj.get();
    if (!obj || obj->IsDestroying()) continue;
    DestroyBoomItem(obj);
    // An item whose arc passes through 0 also gets a timed destroy; the 0.2 s fade in
    // DestroyBoomItem is due to finish before it.
    if (r.Wraps()) Destroy(obj, 0.5f);
  }
}

// Tells whether the arc around a throw meets the arc of another knife.
bool Circle::CheckThrowLevel(int throwPoint, int levelLength) const {
  int h = levelLength / 2;
  int A = throwPoint - h;
  if (A < 0) A += 360;
  int B = throwPoint + h;
  if (B >= 360) B %= 360;
  for (const RegionItem& r : regionList) {
    // Bombs, stars and knives that no longer exist do not count, nor does an arc centred exactly
    // on throwPoint.
    if (r.type != ItemType::Knife || r.ag == throwPoint || !r.itemObj) continue;
    if (RangeHitsRegion(A, B, r)) return true;
  }
  return false;
}

// Hides the item at once, then destroys it when a 0.2 s fade completes.
void Circle::DestroyBoomItem(GameObject* obj) {
  if (!obj) return;
  SetTreeVisible(obj, false);
  // A handle rather than the pointer, since the object may be destroyed by other means while the
  // tween runs.
  Handle<GameObject> target = obj->handle();
  auto alpha = std::make_shared<float>(1.0f);
  Tweens::Float(
      this, [alpha] { return *alpha; },
      [alpha, target](float a) {
        *alpha = a;
        GameObject* o = target.get();
        if (!o) return;
        std::vector<SpriteRenderer*> sprites = o->GetComponentsInChildren<SpriteRenderer>(true);
        for (auto* s : sprites) s->SetColor(s->color().WithAlpha(a));
      },
      0.0f, 0.2f)
      ->OnComplete([target] {
        if (GameObject* o = target.get()) Destroy(o);
      });
}

void Circle::NextLevel() {
  if (auto* manager = GamePlayManager::instance.get()) manager->NextLevel();
}

void Circle::destroyMeAndAllKnives() {
  for (auto& k : hitedKnife)
    if (Knife* knife = k.get()) Destroy(knife->gameObject());
  hitedKnife.clear();
  // Stopped before the wheel is destroyed, so that no step completes and starts another one
  // meanwhile.
  StopCircleRote();
  Destroy(gameObject());
}

}  // namespace bd
