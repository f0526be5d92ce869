#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/HardLevel.h"
#include "game/ItemType.h"
#include "game/LevelVariation.h"
#include "game/ObjectTemplate.h"
#include "game/RandomReward.h"
#include "game/RegionItem.h"
#include "engine/audio/AudioClip.h"

namespace bd::engine {
class GameObject;
class Task;
}  // namespace bd::engine

namespace bd {

class Knife;

// The turning target of one stage. When it starts it draws its rotation program and its layout
// of pre-placed knives from the match seed (so both rivals get the same wheel), places those
// knives and, from stage 3 on, a bomb, then turns for ever. Every landed knife is recorded as an
// occupied arc; the last one releases everything on the wheel and hands over to the next stage.
//
// Angles are whole degrees clockwise from the wheel's own +x axis: an item at angle a sits in the
// direction (cos a, -sin a) from the centre, in the wheel's frame.
class Circle : public engine::Component {
 public:
  // Designer values.
  int totalKnife = 5;
  std::vector<HardLevel> levelHardConfig;
  std::vector<LevelVariation> levelKnifeConfig;
  bool isBoss = false;
  bool isGuide = false;
  ObjectTemplate hitParticle;
  ObjectTemplate splashParticle;
  ObjectTemplate WoodSplatParticle;
  ObjectTemplate BlueWoodSplatParticle;
  engine::AudioClipPtr woodHitSfx;
  engine::AudioClipPtr LasthitSfx;

  // State.
  std::vector<engine::Handle<Knife>> hitedKnife;
  std::vector<RotationVariation> randomRotation;
  int currentRoationIndex = 0;
  int currentHardIndex = 0;
  std::array<int, 400> regionTag{};
  std::vector<RegionItem> regionList;

  // A wheel's settings as a template carries them; copies the designer values of `other`.
  void CopySettingsFrom(const Circle& other);

  void Start() override;

  void ApplyRotation();
  void StopCircleRote();

  void OnKnifeHit(Knife* k);
  void OnKnifeDead();
  void TriggerBoom(int boomPoint, int boomRegionLength);
  void DestroyBoomItem(engine::GameObject* obj);
  bool CheckThrowLevel(int throwPoint, int levelLength) const;
  void NextLevel();
  void destroyMeAndAllKnives();

  // Occupied arcs.
  void InitRegionList();
  void InertOneRegion(int angle, int length, ItemType type, engine::GameObject* obj);
  void UpdateReginTag(const std::vector<RegionItem>& list);
  int GenerteEnableRegionItem(int length);
  bool isAreadyInRegion(const RegionItem& r) const;
  static int Comparer(const RegionItem& a, const RegionItem& b);
  // Puts obj on the rim of `circle` at `angle`, `spaceBetweenCircleAndObject` outside the
  // collider's radius, turned by `objAngelOffset` from facing the centre.
  void setPosInCircle(engine::GameObject* circle, engine::GameObject* obj, float angle, float spaceBetweenCircleAndObject,
                      float objAngelOffset);

  void SpawnKnife();
  void SpawnBoom();
  void SpawnStar();
  bool GetSpawnStarEnable();
  std::vector<std::shared_ptr<RandomReward>> GetRewardConfigList() const;
  void playParticle(engine::Vec2 pos, const ObjectTemplate& particle);

  // The angle of a landing at `local` (the knife's position in the wheel's frame).
  static int LandingAngle(engine::Vec2 local);
  // An arc of `length` degrees centred on `angle`, as a region records it.
  static void RegionBounds(int angle, int length, int& left, int& right);

  // What a player reads off the wheel (the bot, the tests): the step being played, when it
  // started, and where the wheel will stand `secondsAhead` from now under its program.
  bool IsTurning() const;
  bool IsReleasing() const { return releasing_; }
  // The start sequence has run (settings drawn, knives and bomb placed).
  bool IsStarted() const { return started_; }
  float RotationStepElapsed() const;
  float RotationStepStartAngle() const { return stepStartAngle_; }
  // With a frame step the prediction follows the engine's frames exactly: a step that ends in a
  // frame hands over to the next one in the frame after.
  float PredictLocalRotation(float secondsAhead, float frameStep = 0) const;
  // Radius of the rim in the wheel's own units (its circle collider), 1 without one.
  float RimRadius() const;

 private:
  engine::Task RelaseAllKnife();
  void Bump();
  void SetPictureVisible(bool on);
  int SortingOrder() const;

  engine::TweenPtr rotationTween_;
  engine::TweenPtr bumpTween_;
  float stepStartAngle_ = 0;
  bool releasing_ = false;
  bool started_ = false;
};

}  // namespace bd
