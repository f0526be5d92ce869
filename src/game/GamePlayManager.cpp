/*
 * Runs one knife game from start to result, driven by Update. StartGame clears leftovers and
 * leaves a pending flag; the next Update calls BeginGame, which resets the state, seeds the item
 * stream and sets up the first wheel. A throw starts a coroutine that waits for the spawn point to
 * empty and then supplies the next knife, up to the wheel's quota. NextLevel leads to the next
 * stage or, after the boss, to the end banner, and both that banner and GameOver finish in
 * OpenGameComplete, which acts once per game. Throws and held steps are logged by step number, so
 * a log can replace live input in a later run.
 */
#include "game/GamePlayManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "competition/GameCompleteUI.h"
#include "competition/PracticeGame.h"
#include "competition/PracticeResultUI.h"
#include "data/ConfigManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/task/Task.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GameTools.h"
#include "game/Knife.h"
#include "game/KnifeCounter.h"
#include "net/APIManager.h"
#include "persistence/LocalDataTool.h"
#include "persistence/PlayerInfo.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"
#include "util/Timer.h"

namespace bd {

using namespace engine;

namespace {


// Null without a live config manager, so callers need a fallback: InitArenaData uses 180 seconds,
// while OnKnifeHit scores nothing.
const GlobleGameInfoAsset* GameInfo() {
  auto* cfg = ConfigManager::Instance;
  return cfg && cfg->IsAlive() ? &cfg->GlobleGameInfo() : nullptr;
}

// Designer clips are optional; a missing list plays nothing.
AudioClipPtr PickClip(const std::vector<AudioClipPtr>& clips) {
  if (clips.empty()) return nullptr;
  return clips[static_cast<size_t>(Random::Range(0, static_cast<int>(clips.size())))];
}

// The result panel of the scene's panel manager (practice runs started in the game scene have
// none). A practice game from the home screen has no server game to submit: its own panel.
void OpenResultPanel(int score, const char* reason) {
  UIManager* ui = UIManager::Instance;
  if (!ui) return;
  if (PracticeGame::IsActive()) {
    if (PracticeResultUI* practice = ui->GetSubPanel<PracticeResultUI>()) practice->OpenUI(score, reason);
    return;
  }
  if (GameCompleteUI* result = ui->GetSubPanel<GameCompleteUI>()) result->OpenUI();
}

// The stored score parts are those of the last match game, which a result resumed later
// submits; a practice game from the home screen leaves them alone.
bool KeepsScoreRecord() { return !PracticeGame::IsActive(); }

}  // namespace

// --- engine callbacks ------------------------------------------------------------------------

void GamePlayManager::Awake() {
  Time::SetTargetFrameRate(60);
  // The first manager keeps the slot; OnDestroy clears it only for the manager that holds it, so a
  // second one going away leaves the first registered.
  if (!instance) instance = handle<GamePlayManager>();
}

void GamePlayManager::Start() { StartGame(); }

void GamePlayManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void GamePlayManager::Update() {
  // The update that begins the game is step 0 and later ones count up from there. Counting in the
  // same update as BeginGame would shift every logged step by one.
  if (startPending_) BeginGame();
  else if (running_) ++gameStep_;
  Knife* knife = currentKnife.get();
  // Playback ignores the real pointer; only the holds in the log may stop its clocks.
  bool overUI = playback_ ? false : IsPointerOverUI();
  // A finger on the UI throws nothing; only in practice does it also stop the clocks, and a
  // practice log keeps those steps so that its replay stops them too.
  bool held = HeldThisStep(overUI);
  // Moves the log's cursor, so it is called once per update and ahead of the early return: a throw
  // due at a moment when none is possible is used up and reported through refuse.
  bool due = ThrowDue();
  auto refuse = [this](const char* why) {
    // Keeps the first error, as later ones may merely follow from it.
    if (playbackError_.empty()) playbackError_ = "throw at step " + std::to_string(gameStep_) + why;
  };
  if (!knife || held) {
    if (due) refuse(held ? " while the clock is held" : " before a knife is ready");
    // Without a knife the countdown normally waits for the next one. A stranded wheel gets no
    // further knife, so time must go on here or the game could never run out.
    if (!held && IsWheelStranded()) UpdateTimer();
    return;
  }
  bool tap = playback_ ? due : !overUI && (Input::GetMouseButtonDown(0) || Input::GetKeyDown(Key::Space));
  if (due && (knife->isFire || isPauseThrow || GameData::isGameOver)) refuse(" before a knife is ready");
  if (tap && !knife->isFire && !isPauseThrow) {
    if (auto* counter = KnifeCounter::intance.get()) counter->setHitedKnife(_totalSpawnKnife);
    knife->ThrowKnife();
    // ThrowKnife may leave the knife where it is; isFire shows whether it really left, and only
    // then is the throw counted and logged.
    if (knife->isFire) {
      ++knivesThrown_;
      if (running_) {
        record_.throws.push_back(gameStep_);
        // Makes the stored log complete up to this throw; OpenGameComplete later replaces it with
        // the final step.
        record_.endStep = gameStep_;
        StoreInputLog();
      }
    }
    StartKnifeSpawning();
  }
  // A held step returns above, so the combo timer and the game clock stop together. EndCombo does
  // nothing when no combo is running.
  if (combo_timer > 0) combo_timer -= Time::deltaTime();
  else EndCombo();
  UpdateTimer();
}

bool GamePlayManager::IsMatchGame() {
  auto* api = APIManager::Instance;
  return api && api->playerData.CurrentGameID() != 0;
}

bool GamePlayManager::HeldThisStep(bool overUI) {
  // Outside a running game there is no step to log, so the hold comes from the live pointer alone.
  if (!running_) return overUI && !IsMatchGame();
  if (playback_) {
    // The cursor only moves forward, so spans must be in ascending order. The end is exclusive: a
    // span with start 5 and length 3 covers steps 5 to 7 and is passed over at step 8.
    const auto& holds = playback_->holds;
    while (playbackHold_ < holds.size() && holds[playbackHold_].start + holds[playbackHold_].length <= gameStep_) ++playbackHold_;
    return playbackHold_ < holds.size() && holds[playbackHold_].start <= gameStep_;
  }
  if (!overUI || IsMatchGame()) return false;
  auto& holds = record_.holds;
  // Adjoining steps grow one span: holding on 5, 6 and 7 gives start 5, length 3. A hold on step 9
  // no longer touches its end at 8 and opens a new span.
  if (!holds.empty() && holds.back().start + holds.back().length == gameStep_) ++holds.back().length;
  else holds.push_back({gameStep_, 1});
  return true;
}

bool GamePlayManager::ThrowDue() {
  if (!playback_ || !running_) return false;
  // Waits for an exact match, so the logged steps must rise strictly; an entry whose step has
  // already passed would block those after it.
  if (playbackNext_ >= playback_->throws.size() || playback_->throws[playbackNext_] != gameStep_) return false;
  ++playbackNext_;
  return true;
}

void GamePlayManager::PlayBack(const InputLog& log) {
  // The log stays set when a game begins; BeginGame only rewinds the two cursors, so PlayBack can
  // be called before the start.
  playback_ = log;
  playbackNext_ = 0;
  playbackHold_ = 0;
  playbackError_.clear();
}

namespace {
constexpr const char* kStoredLogKey = "MatchInputLog";
constexpr const char* kStoredLogGameKey = "MatchInputLogGame";
}  // namespace

void GamePlayManager::StoreInputLog() const {
  // Kept like the score parts, so a result the app could not send is still whole next time.
  if (logGameId_ == 0 || !PreferenceStore::Current()) return;
  // The id is saved beside the log so that StoredInputLog can turn down a log that belongs to
  // another game.
  PlayerPrefs::SetInt(kStoredLogGameKey, logGameId_);
  PlayerPrefs::SetString(kStoredLogKey, EncodeInputLog(record_));
}

std::string GamePlayManager::StoredInputLog(int gameId) {
  if (gameId == 0) return {};
  // The live record is the freshest, as holds after the last throw are not saved until the game
  // ends. While a start is pending the record is still the previous game's, so the saved copy is
  // used instead.
  if (const GamePlayManager* m = instance.get(); m && m->logGameId_ == gameId && !m->startPending_) return m->inputLogText();
  if (!PreferenceStore::Current() || PlayerPrefs::GetInt(kStoredLogGameKey, 0) != gameId) return {};
  return PlayerPrefs::GetString(kStoredLogKey, "");
}

int GamePlayManager::DrawItemIndex(int count) {
  // A single choice uses no draw and leaves the stream where it was. Clients stay in step only if
  // they ask with the same counts in the same order.
  if (count <= 1) return 0;
  return itemStream_.Range(0, count);
}

bool GamePlayManager::IsPointerOverUI() {
  // Only a pressed pointer can be over the UI: a desktop mouse resting on a label must not stop
  // the countdown the way a finger on a button does.
  if (!Input::GetMouseButtonDown(0) && !Input::GetMouseButton(0)) return false;
  EventSystem* events = EventSystem::current();
  return events && events->IsPointerOverGameObject();
}

void GamePlayManager::UpdateTimer() {
  if (GameData::isGameOver) return;
  current_time -= Time::deltaTime();
  if (current_time <= 0) {
    // Clamped first, so whatever GameOver triggers never sees a negative time.
    current_time = 0;
    GameOver();
  }
}

// True once the wheel's whole quota has been spawned and the spawn point is empty, for example 7
// of 7 knives out, while the wheel is neither releasing nor already ended by a game over.
bool GamePlayManager::IsWheelStranded() const {
  const Circle* c = currentCircle.get();
  if (!c || c->IsReleasing() || GameData::isGameOver) return false;
  if (_totalSpawnKnife < c->totalKnife) return false;
  return !KnifeSpawnPoint || KnifeSpawnPoint->transform()->childCount() == 0;
}

// --- starting ----------------------------------------------------------------------------------

void GamePlayManager::StartGame() {
  // Whatever the previous game left in flight (a delayed stage set-up, a banner, a knife still
  // waiting at the spawn point) must not leak into this one.
  CancelPendingSteps();
  ClearSpawnPoint();
  gameEnded_ = false;
  running_ = false;
  GameData::isGameOver = false;
  // BeginGame runs in the next Update. With running_ false until then, no step is counted and no
  // hold is logged.
  startPending_ = true;
}

void GamePlayManager::BeginGame() {
  startPending_ = false;
  // Cleared again because something may have been queued since StartGame, such as a banner from
  // ContinueByGuide.
  CancelPendingSteps();
  ClearSpawnPoint();
  wheels_.clear();
  knivesThrown_ = 0;
  gameEnded_ = false;
  gameSeed_ = 0;
  gameStep_ = 0;
  running_ = true;
  record_ = InputLog{};
  // Fixed at the start, so the log stays tied to this game even if the current id changes later.
  logGameId_ = APIManager::Instance ? APIManager::Instance->playerData.CurrentGameID() : 0;
  endReason_.clear();
  playbackNext_ = 0;
  playbackHold_ = 0;
  playbackError_.clear();
  // Every draw that can change the outcome comes from the match seed, in the same order on
  // both rivals' clients and in the server's replay.
  {
    int seed = 0;
    auto* api = APIManager::Instance;
    // Any link of this chain can be missing; the item stream then uses seed 0.
    if (api && api->playerData.matchInfoData && api->playerData.matchInfoData->mine) seed = api->playerData.matchInfoData->mine->seed;
    itemStream_ = SeededRandom::Stream(seed, kItemStream);
  }

  if (SoundManager::instance) SoundManager::instance->CheckOutBgm(false);
  GameData::SetStage(1);
  GameData::isGameOver = false;
  GameData::SetCurrentLife(GameData::GetCurrentLevelStageConfig().totalLife);
  // SetCurrentLife redraws through the registered instance; this call covers the hearts of this
  // very manager.
  UpdateLife();
  SetupGame();
  InitArenaData();
  // Has to follow InitArenaData, otherwise the previous game's score parts would be written to the
  // record again.
  WriteScoresToRecord();
}

void GamePlayManager::CancelPendingSteps() {
  CancelInvoke("SetupGame");
  if (bannerTask_) StopCoroutine(bannerTask_);
  bannerTask_ = 0;
  for (uint64_t id : spawnTasks_) StopCoroutine(id);
  spawnTasks_.clear();
  // A stopped banner routine never reaches its own hiding step, so both banners are switched off
  // here.
  if (auto* o = obj_bossFightStart.get()) o->SetActive(false);
  if (auto* o = bossEnd.get()) o->SetActive(false);
  if (auto* c = currentCircle.get()) c->destroyMeAndAllKnives();
  currentCircle.reset();
}

void GamePlayManager::ClearSpawnPoint() {
  GameObject* spawn = KnifeSpawnPoint.get();
  if (!spawn) return;
  // Works on a copy, because moving a child to another parent changes the list being walked.
  std::vector<Transform*> left = spawn->transform()->children();
  for (Transform* t : left) {
    // Moving the knife away empties the spawn point at once, whenever Destroy takes effect;
    // KnifeSpawnRoutine waits for that child count to reach zero.
    if (rubbishCenter) t->SetParent(rubbishCenter->transform(), true);
    Destroy(t->gameObject());
  }
  currentKnife.reset();
}

// The wheel comes first because KnifeSpawnRoutine reads its quota, and the counter must be back at
// zero before the first knife is asked for. The setter stops the power display at 0.
void GamePlayManager::SetupGame() {
  GameData::SetPlayerPowerDisplay(GameData::PlayerPowerDisplay() - 1);
  SpawnCircle();
  _totalSpawnKnife = 0;
  StartKnifeSpawning();
}

void GamePlayManager::InitArenaData() {
  const GlobleGameInfoAsset* info = GameInfo();
  current_time = info ? info->total_level_time : 180.0f;
  knife_hit_count = 0;
  total_combo_score = 0;
  tem_combo_count = 0;
  combo_timer = 0;
  knife_score = 0;
  lives_score = 0;
  combo_score = 0;
  time_score = 0;
  if (auto* t = txt_score_value.get()) t->SetText("0");
  if (auto* o = comboImage.get()) o->SetActive(false);
  // Lets the first landing of the new game send its begin report.
  PostServerGameBegin = false;
}

void GamePlayManager::WriteScoresToRecord() const {
  if (!KeepsScoreRecord()) return;
  PlayerInfo::SetCurrentKnifeScore(knife_score);
  PlayerInfo::SetCurrentComboScore(combo_score);
  PlayerInfo::SetCurrentLivesScore(lives_score);
  PlayerInfo::SetCurrentTimeScore(time_score);
}

void GamePlayManager::SpawnCircle() {
  int T = GameData::GetCurrentLevelStageConfig().totalStage;
  GameData::SetLevel(15);
  GameObject* spawn = circleSpawnPoint.get();
  if (!spawn) {
    GameLog::Error(">>>>> circleSpawnPoint missing, no wheel");
    return;
  }
  Vec2 at = spawn->transform()->position();
  GameObject* wheel = nullptr;
  if (GameData::Stage() == T) {
    int r = GetBossResIndexByLevel(15);
    if (r < 0 || static_cast<size_t>(r) >= BossTemplates.size()) {
      GameLog::Error(">>>>> boss pool is empty, no boss wheel");
      return;
    }
    // Remembered so that NextLevel can strike this boss from the bag once it is beaten.
    PlayerPrefs::SetInt("BossResIndex", r);
    wheel = BossTemplates[r].BossTemplate.Instantiate(at, 0, spawn->transform());
    currentBossName = BossTemplates[r].Bossname;
    // SetStage has already drawn the label with the earlier boss name; the new one is known only
    // now.
    UpdateLable();
  } else {
    if (circleTemplates.empty()) {
      GameLog::Error(">>>>> no wheel templates");
      return;
    }
    // Stage 1 uses template 0. The lower bound keeps stage 0 from wrapping to a huge index, and
    // stages past the list fall back to the last template.
    size_t index = static_cast<size_t>(std::max(GameData::Stage() - 1, 0));
    if (index >= circleTemplates.size()) {
      GameLog::Error(">>>>> no wheel template for stage " + std::to_string(GameData::Stage()) + ", using the last");
      index = circleTemplates.size() - 1;
    }
    wheel = circleTemplates[index].Instantiate(at, 0, spawn->transform());
  }
  if (!wheel) return;
  // Sized to a share of the screen width, popping in from a fifth of that.
  Vec2 corners[4];
  float w = 0;
  if (auto* sr = wheel->GetComponent<SpriteRenderer>()) {
    // Measured at scale 1, since any other scale would distort the width that the target is
    // derived from.
    wheel->transform()->SetLocalScale({1, 1});
    sr->GetWorldCorners(corners);
    w = (corners[3] - corners[0]).Length();
  }
  // With a screen 5.6 units wide, a share of 0.5 and a wheel 4 units wide, the scale is 5.6 * 0.5
  // / 4 + 0.05 = 0.75. A wheel without a measurable sprite gets 1.
  float target = w > 0 ? GameData::ScreenWidth() * circleWidthByScreen / w + 0.05f : 1.0f;
  wheel->transform()->SetLocalScale({0.2f, 0.2f});
  Tweens::Scale(wheel->transform(), target, 0.3f)->SetEase(Ease::OutBounce);
  // After an early return above currentCircle is not set, and with none KnifeSpawnRoutine ends
  // without spawning a knife.
  if (auto* c = wheel->GetComponent<Circle>()) currentCircle = c->handle<Circle>();
}

void GamePlayManager::StartKnifeSpawning() {
  // Finished routines leave their ids behind; drop them now and then.
  if (spawnTasks_.size() > 16) spawnTasks_.erase(spawnTasks_.begin(), spawnTasks_.end() - 4);
  // The id is kept so that CancelPendingSteps can stop a routine that is still waiting.
  spawnTasks_.push_back(StartCoroutine(KnifeSpawnRoutine()));
}

Task GamePlayManager::KnifeSpawnRoutine() {
  co_await WaitUntil([this] {
    GameObject* spawn = KnifeSpawnPoint.get();
    return !spawn || spawn->transform()->childCount() == 0;
  });
  // Looked up after the wait, because the wheel or the spawn point may have gone in the meantime.
  Circle* wheel = currentCircle.get();
  GameObject* spawn = KnifeSpawnPoint.get();
  // With a quota of 7 the seventh spawn brings the counter to 7, and the routine started by the
  // last throw ends here.
  if (!wheel || !spawn || _totalSpawnKnife >= wheel->totalKnife || GameData::isGameOver) co_return;
  ++_totalSpawnKnife;
  // Starts two units below the spawn point and slides up into place within 0.1 seconds.
  Vec2 at = spawn->transform()->position() + Vec2{0, -2};
  GameObject* obj = knifeTemplate.Instantiate(at, 0, spawn->transform());
  if (!obj) co_return;
  obj->transform()->SetLocalScale({0.55f, 0.55f});
  Tweens::LocalMoveY(obj->transform(), 0, 0.1f);
  obj->SetName("Knife" + std::to_string(_totalSpawnKnife));
  if (Knife* k = obj->GetComponent<Knife>()) currentKnife = k->handle<Knife>();
}

// --- landing and scores ------------------------------------------------------------------------

void GamePlayManager::EndCombo() {
  if (tem_combo_count > 0) {
    tem_combo_count = 0;
    if (auto* o = comboImage.get()) o->SetActive(false);
  }
}

void GamePlayManager::OnKnifeHit() {
  const GlobleGameInfoAsset* info = GameInfo();
  if (!info) {
    GameLog::Error(">>>>> no game configuration: the landing scores nothing");
    return;
  }
  ++knife_hit_count;
  // The first landing opens the combo at 1 and adds no combo points. A second one before
  // combo_time runs out counts as 2, earns the double-hit score and shows the badge.
  if (tem_combo_count == 0 && combo_timer <= 0) {
    tem_combo_count = 1;
    combo_timer = info->combo_time;
  } else {
    ++tem_combo_count;
    CalcComboScore(tem_combo_count);
    // Capped after scoring: with a maximum of 5 the next landing is scored as step 6 and then set
    // back to 5, so a longer streak keeps earning the step 6 amount.
    tem_combo_count = std::min(tem_combo_count, info->max_combo_count);
    combo_timer = info->combo_time;
    ShowComboTimes(tem_combo_count);
  }
  // Worked out from the full count so that rounding does not add up: a factor of 1.5 gives 4 after
  // three hits, where rounding each hit down would give 3.
  knife_score = static_cast<int>(std::floor(info->knife_score_factor * static_cast<float>(knife_hit_count)));
  if (auto* t = txt_score_value.get()) t->SetText(std::to_string(knife_score + combo_score));
  // The lives and time parts are taken at each landing and saved, but the label shows only knife
  // and combo points; OpenGameComplete adds all four.
  lives_score = static_cast<int>(std::floor(info->live_score_factor * static_cast<float>(GameData::CurrentLife())));
  time_score = static_cast<int>(std::floor(current_time * info->time_score_factor));
  WriteScoresToRecord();
  if (!PostServerGameBegin) {
    // Set before the report goes out, so later landings of the same game do not send it again.
    PostServerGameBegin = true;
    auto* api = APIManager::Instance;
    // A practice game (no server game behind it) has nothing to report.
    if (api && api->playerData.CurrentGameID() != 0) api->PostGameBegin();
    else GameLog::Log(">>>>> practice game, no game-begin report");
  }
}

// Adds the points for one combo step; counts outside 2 to 10 add nothing. With a factor of 2 and a
// base of 10, step 4 adds 2 * 2 + 10 = 14. The running total stays a float and only the displayed
// score is rounded down.
void GamePlayManager::CalcComboScore(int count) {
  const GlobleGameInfoAsset* info = GameInfo();
  if (!info) return;
  if (count == 2) {
    total_combo_score += info->double_hit_score;
  } else if (count >= 3 && count <= 10) {
    total_combo_score += info->combo_score_factor * static_cast<float>(count - 2) + info->combo_score_base_value;
  } else {
    return;
  }
  combo_score = static_cast<int>(std::floor(total_combo_score));
  if (auto* t = txt_score_value.get()) t->SetText(std::to_string(combo_score + knife_score));
}

void GamePlayManager::ShowComboTimes(int times) {
  // An earlier hide still waiting would switch the badge off in the middle of the new second.
  if (comboHideTask) StopCoroutine(comboHideTask);
  comboHideTask = 0;
  GameObject* badge = comboImage.get();
  if (!badge) return;
  badge->SetActive(true);
  if (!txt_combo_value)
    if (auto* label = badge->GetComponentInChildren<Text>(true)) txt_combo_value = label->handle<Text>();
  if (auto* label = txt_combo_value.get()) label->SetText("X" + std::to_string(times));
  // The badge pops on every step of the combo.
  badge->transform()->SetLocalScale({1.35f, 1.35f});
  Tweens::Scale(badge->transform(), 1.0f, 0.18f)->SetEase(Ease::OutBack);
  comboHideTask = StartCoroutine(HideAfter(comboImage, 1.0f));
}

// Takes a handle and not a pointer, since the object may be destroyed during the wait.
Task GamePlayManager::HideAfter(Handle<GameObject> obj, float seconds) {
  co_await WaitForSeconds(seconds);
  if (auto* o = obj.get()) o->SetActive(false);
}

void GamePlayManager::ShowPerfect() {
  GameObject* badge = perfectImage.get();
  if (!badge) return;
  // Restarts the 0.6 seconds, so a second perfect shortly after the first is shown for its full
  // time.
  CancelInvoke("HidePerfect");
  badge->SetActive(true);
  Handle<GameObject> h = perfectImage;
  Invoke("HidePerfect", [h] {
    if (auto* o = h.get()) o->SetActive(false);
  }, 0.6f);
}

void GamePlayManager::SpawnAddText(int t) {
  // A value of 1 picks oneAni and any other value doubleAni; the copy destroys itself after a
  // second, if it still exists by then.
  const ObjectTemplate& tpl = t == 1 ? oneAni : doubleAni;
  GameObject* obj = tpl.Instantiate(canvasDown ? canvasDown->transform() : nullptr);
  if (!obj) return;
  if (auto* animator = obj->GetComponentInChildren<Animator>(true)) animator->SetBool("addone", t == 1);
  obj->transform()->SetLocalScale({1, 1});
  obj->SetActive(true);
  Handle<GameObject> h = obj->handle();
  auto seq = Tweens::NewSequence();
  seq->AppendInterval(1.0f);
  seq->AppendCallback([h] {
    if (auto* o = h.get()) Destroy(o);
  });
}

// --- hearts and labels ---------------------------------------------------------------------------

void GamePlayManager::LoseHeartAni() {
  GameObject* overlay = loseHeart.get();
  // An overlay that is already showing is left to finish, so a second loss within half a second
  // does not restart the animation.
  if (!overlay || overlay->activeSelf()) return;
  overlay->SetActive(true);
  if (auto* animator = overlay->GetComponentInChildren<Animator>(true)) animator->Play("heart_lose");
  Handle<GameObject> h = loseHeart;
  Timer::Schedule(this, 0.5f, [h] {
    if (auto* o = h.get()) o->SetActive(false);
  });
}

void GamePlayManager::UpdateLife() {
  GameObject* center = lifeCenter.get();
  if (!center) return;
  for (Transform* ch : center->transform()->children()) {
    int n = 0;
    try {
      // The child's object name is its heart number: with 2 lives left, child "3" gets lifeGreen
      // while "1" and "2" get lifeRed. Children whose name is not a number throw here and are
      // skipped.
      n = std::stoi(ch->gameObject()->name());
    } catch (const std::exception&) {
      continue;
    }
    if (auto* img = ch->gameObject()->GetComponent<Image>()) img->SetSprite(n > GameData::CurrentLife() ? lifeGreen : lifeRed);
  }
}

void GamePlayManager::UpdateLable() {
  // Without a valid level the table lookup below would only log an error.
  if (GameData::Level() <= 0) return;
  int N = static_cast<int>(stageIcons.size());
  int T = GameData::GetCurrentLevelStageConfig().totalStage;
  int stage = GameData::Stage();
  // Both helpers ignore an index outside the icon list, so the loops below may run to the stage
  // count even when there are fewer icons.
  auto show = [&](int j, bool on) {
    if (j < 0 || j >= N) return;
    if (Image* img = stageIcons[j].get()) img->gameObject()->SetActive(on);
  };
  auto picture = [&](int j, const SpritePtr& s) {
    if (j < 0 || j >= N) return;
    if (Image* img = stageIcons[j].get()) img->SetSprite(s);
  };
  if (stage == T) {
    // On the boss stage only the last icon remains, and the boss name takes the place of the stage
    // text.
    for (int j = 0; j <= N - 2; ++j) show(j, false);
    picture(N - 1, stageIconActiveSprite);
    if (auto* l = lblStage.get()) l->SetText(currentBossName);
    return;
  }
  if (auto* l = lblStage.get()) l->SetText("STAGE :" + std::to_string(GameData::Level()) + "-" + std::to_string(stage));
  for (int j = 0; j <= T - 2; ++j) {
    show(j, true);
    // With 5 icons and stage 2, icons 0 and 1 are active and the following ones normal. The check
    // on N keeps an empty icon list from dividing by zero.
    picture(j, N > 0 && j < (stage % N) ? stageIconActiveSprite : stageIconNormalSprite);
  }
  picture(N - 1, stageIconNormalSprite);
  // With 3 stages and 5 icons, icons 2 and 3 are hidden; icon 4 stays for the boss.
  if (N >= T)
    for (int j = T - 1; j <= N - 2; ++j) show(j, false);
}

// --- stages and the end ----------------------------------------------------------------------------

void GamePlayManager::NextLevel() {
  if (auto* c = currentCircle.get()) c->destroyMeAndAllKnives();
  currentCircle.reset();
  int T = GameData::GetCurrentLevelStageConfig().totalStage;
  if (GameData::Stage() == T) {
    GameData::SetLevelTimes(GameData::LevelTimes() + 1);
    // Must match the test in GetBossResIndexByLevel: the bag is used only when the pool is smaller
    // than the level.
    if (static_cast<int>(BossTemplates.size()) < GameData::Level()) {
      int r = PlayerPrefs::GetInt("BossResIndex", 0);
      std::vector<int> bag = LocalDataTool::GetIntArray("BossResIndexAarry");
      if (!bag.empty()) {
        // The bag holds numbers from 1 while BossResIndex counts from 0, hence the plus one.
        auto it = std::find(bag.begin(), bag.end(), r + 1);
        if (it != bag.end()) bag.erase(it);
      }
      LocalDataTool::SetIntArray("BossResIndexAarry", bag);
    }
    bannerTask_ = StartCoroutine(BossFightEndRoutine());
    return;
  }
  GameData::SetStage(GameData::Stage() + 1);
  if (GameData::Stage() == T) {
    // The banner routine calls SetupGame itself when it ends, so only the other stages schedule it
    // here.
    bannerTask_ = StartCoroutine(BossFightStartRoutine());
  } else {
    Handle<GamePlayManager> self = handle<GamePlayManager>();
    // The name must stay the one CancelPendingSteps cancels, or a restart within the 0.1 seconds
    // would set up a second wheel.
    Invoke("SetupGame", [self] {
      if (auto* m = self.get()) m->SetupGame();
    }, 0.1f);
  }
}

// Plays the boss banner and sets up the current stage without advancing it.
void GamePlayManager::ContinueByGuide() { bannerTask_ = StartCoroutine(BossFightStartRoutine()); }

Task GamePlayManager::BossFightStartRoutine() {
  // The banner object is created once and reused as long as it exists.
  if (!obj_bossFightStart && bossFightStart) {
    if (GameObject* o = bossFightStart.Instantiate(canvasDown ? canvasDown->transform() : nullptr)) {
      obj_bossFightStart = o->handle();
      if (auto* anim = o->GetComponentInChildren<SkeletonAnimation>(true)) bossFightStartArmature = anim->handle<SkeletonAnimation>();
    }
  }
  if (auto* o = obj_bossFightStart.get()) o->SetActive(true);
  if (auto* anim = bossFightStartArmature.get()) anim->Play("newAnimation", false);
  SoundManager::PlaySfx(PickClip(bossFightStartSounds), 1);
  co_await WaitForSeconds(2.0f);
  if (auto* o = obj_bossFightStart.get()) o->SetActive(false);
  // Cleared before SetupGame, so that a later cancel does not act on the id of a routine that has
  // already done its work.
  bannerTask_ = 0;
  SetupGame();
}

Task GamePlayManager::BossFightEndRoutine() {
  if (!bossEnd && bossFightEnd) {
    if (GameObject* o = bossFightEnd.Instantiate(canvasDown ? canvasDown->transform() : nullptr)) {
      bossEnd = o->handle();
      if (auto* anim = o->GetComponentInChildren<SkeletonAnimation>(true)) bossEndArmature = anim->handle<SkeletonAnimation>();
    }
  }
  if (auto* o = bossEnd.get()) o->SetActive(true);
  if (auto* anim = bossEndArmature.get()) anim->Play("newAnimation", false);
  SoundManager::PlaySfx(PickClip(bossFightEndSounds), 1);
  co_await WaitForSeconds(1.0f);
  if (auto* o = bossEnd.get()) o->SetActive(false);
  bannerTask_ = 0;
  // Beating the boss ends the game with its own reason; no further level is started here.
  OpenGameComplete("boss");
}

void GamePlayManager::GameOver() {
  // Stops UpdateTimer and keeps waiting spawn routines from bringing out another knife.
  GameData::isGameOver = true;
  if (auto* c = currentCircle.get()) c->destroyMeAndAllKnives();
  currentCircle.reset();
  SoundManager::PlaySfx(levelFaildAudio, 0.1f);
  // The same ending serves both cases, so the reason is read from the lives: none left means
  // "lives", otherwise the clock ran out.
  OpenGameComplete(GameData::CurrentLife() <= 0 ? "lives" : "time");
}

void GamePlayManager::OpenGameComplete(const char* reason) {
  // A game can reach its end by more than one path; only the first sends the event and opens a
  // panel. Starting a new game clears the flag.
  if (gameEnded_) return;
  gameEnded_ = true;
  running_ = false;
  endReason_ = reason;
  // running_ is already false, so the step no longer moves and the log ends on the same step that
  // the event reports.
  record_.endStep = gameStep_;
  StoreInputLog();
  nlohmann::ordered_json wheels = nlohmann::ordered_json::array();
  for (const WheelRecord& w : wheels_)
    wheels.push_back({{"stage", w.stage},
                      {"levelHardConfig", w.levelHardConfig},
                      {"levelKnifeConfig", w.levelKnifeConfig},
                      {"totalKnife", w.totalKnife}});
  AppEvents::Emit("game_end", {{"seed", gameSeed_},
                               {"reason", reason},
                               {"stage", GameData::Stage()},
                               {"score", knife_score + time_score + lives_score + combo_score},
                               {"knife_score", knife_score},
                               {"time_score", time_score},
                               {"lives_score", lives_score},
                               {"combo_score", combo_score},
                               {"knives_thrown", knivesThrown_},
                               {"end_step", gameStep_},
                               {"input_log", EncodeInputLog(record_)},
                               {"wheels", wheels}});
  // Opened last, after the log is stored and the event is sent, with the same four-part sum that
  // the event carries.
  OpenResultPanel(knife_score + time_score + lives_score + combo_score, reason);
}

void GamePlayManager::RecordWheel(int stage, int hardIndex, int knifeIndex, int totalKnife, int seed) {
  // The first wheel's seed stands for the whole game; this relies on BeginGame having emptied the
  // list.
  if (wheels_.empty()) gameSeed_ = seed;
  wheels_.push_back({stage, hardIndex, knifeIndex, totalKnife});
}

// --- the boss tables -------------------------------------------------------------------------------

int GamePlayManager::GetBossResIndexByLevel(int level) {
  int n = static_cast<int>(BossTemplates.size());
  // With enough bosses the level picks directly, level 3 giving index 2. The bag below serves only
  // smaller pools.
  if (n >= level) return level - 1;
  // Tells SpawnCircle that there is no boss to show.
  if (n == 0) return -1;
  std::vector<int> bag = LocalDataTool::GetIntArray("BossResIndexAarry");
  // A bag written for a larger pool (an older table) keeps only the bosses that still exist.
  std::vector<int> valid;
  for (int v : bag)
    if (v >= 1 && v <= n) valid.push_back(v);
  if (valid.size() != bag.size()) LocalDataTool::SetIntArray("BossResIndexAarry", valid);
  // An empty bag is refilled with all numbers from 1 to n, so a beaten boss returns only after the
  // others have had their turn.
  if (valid.empty()) {
    for (int i = 1; i <= n; ++i) valid.push_back(i);
    GameTools::GetDisorderBytes(valid);
    LocalDataTool::SetIntArray("BossResIndexAarry", valid);
  }
  // Drawing does not remove the number; NextLevel does that after a win, so a boss that was not
  // beaten can come up again. The result is shifted to count from 0.
  return valid[static_cast<size_t>(GameTools::GetRandomByTween(0, static_cast<int>(valid.size()) - 1))] - 1;
}

int GamePlayManager::GetBossConfigIndexByLevel(int level) const {
  if (bossLevelConfig.empty()) return 1;
  int s = 1;
  // The first row whose range holds the level wins; a level in a gap between rows keeps 1 and
  // returns 0.
  for (const BossLevelConfig& row : bossLevelConfig)
    if (row.miniLevel <= level && level <= row.maxLevel) {
      s = row.bossSelect;
      break;
    }
  // Levels past the table reuse its last row, so that row must hold the highest range. A
  // bossSelect of 3 is returned as index 2.
  if (level > bossLevelConfig.back().maxLevel) s = bossLevelConfig.back().bossSelect;
  return s - 1;
}

}  // namespace bd
