#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"
#include "game/BossLevelConfig.h"
#include "game/InputLog.h"
#include "util/SeededRandom.h"
#include "game/Bosses.h"
#include "game/CircleConfig.h"
#include "game/LevelData.h"
#include "game/ObjectTemplate.h"

namespace bd::engine {
class GameObject;
class Image;
class Task;
class Text;
class SkeletonAnimation;
}  // namespace bd::engine

namespace bd {

class Circle;
class Knife;

// Runs one knife game in the game scene: spawns the wheel of each stage and the knives one at a
// time, turns taps into throws, keeps the countdown, the hearts, the combo and the four score
// components, stages the boss fight, and ends the game.
class GamePlayManager : public engine::Component {
 public:
  // The live controller; reads as none once it is destroyed with its scene.
  static inline engine::Handle<GamePlayManager> instance;

  // One wheel as it was played, for the end-of-game report.
  struct WheelRecord {
    int stage = 0;
    int levelHardConfig = -1;   // rotation program drawn (-1: the wheel has none)
    int levelKnifeConfig = -1;  // knife layout drawn (-1: the wheel has none)
    int totalKnife = 0;
  };

  // --- designer values ---------------------------------------------------------------------
  std::vector<LevelData> LevelStages{LevelData{}};
  std::vector<ObjectTemplate> circleTemplates;  // stage s uses entry s - 1
  std::vector<Bosses> BossTemplates;            // the boss pool (look and name)
  std::vector<Bosses> BossConfigTemplates;      // boss difficulty rows
  std::vector<BossLevelConfig> bossLevelConfig;
  std::vector<CircleConfig> circleRewardConfigs;
  std::vector<CircleConfig> bossRewardConfigs;
  engine::Handle<engine::GameObject> circleSpawnPoint;
  float circleWidthByScreen = 0.5f;
  ObjectTemplate knifeTemplate;
  // Empty exactly when no knife is waiting or flying.
  engine::Handle<engine::GameObject> KnifeSpawnPoint;
  ObjectTemplate boomTemplate;
  ObjectTemplate spStarTemplate;
  engine::Handle<engine::GameObject> lifeCenter;  // children named "1", "2", ... carry images
  engine::SpritePtr lifeGreen;                    // a lost life
  engine::SpritePtr lifeRed;                      // a life left
  engine::Handle<engine::GameObject> loseHeart;
  engine::Handle<engine::Text> lblStage;
  std::vector<engine::Handle<engine::Image>> stageIcons;  // the last one is the boss
  engine::SpritePtr stageIconActiveSprite;
  engine::SpritePtr stageIconNormalSprite;
  engine::Handle<engine::Text> txt_score_value;
  engine::Handle<engine::GameObject> comboImage;
  engine::Handle<engine::GameObject> perfectImage;
  // Score pop-ups; both recipes place their clone where the two-point pop-up stands.
  ObjectTemplate oneAni;
  ObjectTemplate doubleAni;
  ObjectTemplate bossFightStart;
  ObjectTemplate bossFightEnd;
  std::vector<engine::AudioClipPtr> bossFightStartSounds;
  std::vector<engine::AudioClipPtr> bossFightEndSounds;
  engine::AudioClipPtr levelFaildAudio;
  engine::Handle<engine::GameObject> rubbishCenter;
  engine::Handle<engine::GameObject> canvasDown;
  bool isPauseThrow = false;
  // Off in a headless replay: the wheels make no particles (nothing of the game reads them).
  bool showEffects = true;

  // --- run-time state ------------------------------------------------------------------------
  engine::Handle<Circle> currentCircle;
  engine::Handle<Knife> currentKnife;
  std::string currentBossName;
  float current_time = 0;
  int knife_hit_count = 0;
  float total_combo_score = 0;
  int tem_combo_count = 0;
  float combo_timer = 0;
  int knife_score = 0;
  int lives_score = 0;
  int combo_score = 0;
  int time_score = 0;
  bool PostServerGameBegin = false;
  engine::Handle<engine::Text> txt_combo_value;
  uint64_t comboHideTask = 0;
  engine::Handle<engine::GameObject> obj_bossFightStart;
  engine::Handle<engine::GameObject> bossEnd;
  engine::Handle<engine::SkeletonAnimation> bossFightStartArmature;
  engine::Handle<engine::SkeletonAnimation> bossEndArmature;

  int totalSpawnKnife() const { return _totalSpawnKnife; }
  void SetTotalSpawnKnife(int v) { _totalSpawnKnife = v; }

  // --- engine callbacks ----------------------------------------------------------------------
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // --- the game ------------------------------------------------------------------------------
  void StartGame();
  void SetupGame();
  void InitArenaData();
  void UpdateLife();
  void LoseHeartAni();
  void UpdateLable();
  void EndCombo();
  void OnKnifeHit();
  void NextLevel();
  void GameOver();
  int GetBossConfigIndexByLevel(int level) const;
  int GetBossResIndexByLevel(int level);
  void ShowComboTimes(int times);
  void ShowPerfect();
  void SpawnAddText(int t);
  void ContinueByGuide();
  void CalcComboScore(int count);
  void UpdateTimer();

  // --- what the end-of-game report and the bot read --------------------------------------------
  // Called by the wheel once it has drawn its settings.
  void RecordWheel(int stage, int hardIndex, int knifeIndex, int totalKnife, int seed);
  const std::vector<WheelRecord>& wheels() const { return wheels_; }
  int knivesThrown() const { return knivesThrown_; }
  int gameSeed() const { return gameSeed_; }
  // True once the game has ended by either path (the result is being shown).
  bool gameEnded() const { return gameEnded_; }
  // Whether a tap of the primary pointer counts as over the UI in this frame.
  static bool IsPointerOverUI();
  // A game played for a server match (not practice): there a finger on the UI stops no clock.
  static bool IsMatchGame();

  // --- fixed steps and the input log ---------------------------------------------------------
  // Steps of the game clock since the step the game began in (0); counting stops at the end.
  int gameStep() const { return gameStep_; }
  // A game has begun and not ended: the next step is gameStep() + 1.
  bool gameRunning() const { return running_; }
  // The log of the game so far (complete once the game has ended).
  const InputLog& inputLog() const { return record_; }
  std::string inputLogText() const { return EncodeInputLog(record_); }
  // The server game the log belongs to (0: practice).
  int inputLogGameId() const { return logGameId_; }
  // The log of server game `gameId`: this controller's, else the one stored as it was played
  // (a run that ended before it could send its result); empty when there is none.
  static std::string StoredInputLog(int gameId);
  // Plays the given log instead of reading the pointer, from the next game on. A throw the game
  // cannot make at its step (no knife ready, held, after the end) is recorded as the error.
  void PlayBack(const InputLog& log);
  const std::string& playbackError() const { return playbackError_; }
  // Why the game ended: "boss", "lives" or "time"; empty while it runs.
  const std::string& endReason() const { return endReason_; }
  // A uniform index in [0, count) from the game's own seeded stream (where bombs go).
  int DrawItemIndex(int count);
  // The seeded stream of a game's item draws: stream 1 of the match seed.
  static constexpr uint32_t kItemStream = 1;

 private:
  void SpawnCircle();
  void StartKnifeSpawning();
  engine::Task KnifeSpawnRoutine();
  engine::Task BossFightStartRoutine();
  engine::Task BossFightEndRoutine();
  engine::Task HideAfter(engine::Handle<engine::GameObject> obj, float seconds);
  void WriteScoresToRecord() const;
  // The game-end hand-over: the result panel, and the "game_end" milestone.
  void OpenGameComplete(const char* reason);
  // A wheel whose remaining knives were all issued and none is left to land: it can no longer
  // be cleared, so the countdown has to run to end the game.
  bool IsWheelStranded() const;
  void CancelPendingSteps();
  void ClearSpawnPoint();
  // The part of StartGame that starts the game clock; run at the controller's next update, so
  // that a game starts at the same point of a step whoever asked for it.
  void BeginGame();
  bool ThrowDue();
  void StoreInputLog() const;
  bool HeldThisStep(bool overUI);

  int _totalSpawnKnife = 0;
  std::vector<uint64_t> spawnTasks_;
  uint64_t bannerTask_ = 0;
  std::vector<WheelRecord> wheels_;
  int knivesThrown_ = 0;
  int gameSeed_ = 0;
  bool gameEnded_ = false;
  bool startPending_ = false;
  bool running_ = false;
  int gameStep_ = 0;
  InputLog record_;
  int logGameId_ = 0;
  std::optional<InputLog> playback_;
  size_t playbackNext_ = 0;
  size_t playbackHold_ = 0;
  std::string playbackError_;
  std::string endReason_;
  SeededRandom itemStream_{0};
};

}  // namespace bd
