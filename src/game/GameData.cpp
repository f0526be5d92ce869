/*
 * Holds the static accessors for the knife game's state and routes each value to where it lives:
 * plain statics, the preference store, the local data tool or the player record. Setters whose
 * value is on screen store it before asking the controller or the UI manager to redraw, since the
 * controller's redraws read the value back through this class. With no controller or UI manager
 * the value is still stored and only the redraw is skipped. The remaining functions derive results
 * from those values, such as the gift countdown, star counts, the level row and the view size.
 */
#include "game/GameData.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/GamePlayManager.h"
#include "game/GameTools.h"
#include "persistence/LocalDataTool.h"
#include "persistence/PlayerInfo.h"
#include "sdk/EventReportTool.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"

namespace bd {

using engine::PlayerPrefs;

namespace {

// Null before a GamePlayManager registers itself in Awake and after its OnDestroy, so callers test
// the result.
GamePlayManager* Controller() { return GamePlayManager::instance.get(); }

// A missing key reads as 1, so a switch is on until it is turned off; a stored value other than 1
// reads as off.
bool ReadSwitch(const char* key) { return PlayerPrefs::GetInt(key, 1) == 1; }
void WriteSwitch(const char* key, bool on) { PlayerPrefs::SetInt(key, on ? 1 : 0); }

void RefreshGoldDisplay() {
  if (auto* ui = UIManager::Instance; ui && ui->IsAlive()) ui->RefrushGoldValue();
}
void RefreshMoneyDisplay() {
  if (auto* ui = UIManager::Instance; ui && ui->IsAlive()) ui->RefrushMoneyValue();
}

}  // namespace

void GameData::SetStage(int value) {
  _stage = value;
  if (auto* c = Controller()) c->UpdateLable();
}

void GameData::SetCurrentLife(int value) {
  auto* c = Controller();
  // Compares with the old count, so it must run before the assignment: going from 3 to 2 costs a
  // heart and the combo, while 0 to 3 at a game's start only redraws.
  if (value < _currentLife && c) {
    c->LoseHeartAni();
    c->EndCombo();
  }
  _currentLife = value;
  if (c) c->UpdateLife();
}

int GameData::SelectedKnifeIndex() { return PlayerPrefs::GetInt("SelectedKnifeIndex", 0); }
void GameData::SetSelectedKnifeIndex(int value) { PlayerPrefs::SetInt("SelectedKnifeIndex", value); }
bool GameData::Sound() { return ReadSwitch("GameSound"); }
void GameData::SetSound(bool on) { WriteSwitch("GameSound", on); }
bool GameData::Vibration() { return ReadSwitch("GameVibration"); }
void GameData::SetVibration(bool on) { WriteSwitch("GameVibration", on); }
bool GameData::Music() { return ReadSwitch("GameMusic"); }
void GameData::SetMusic(bool on) { WriteSwitch("GameMusic", on); }

GameData::Clock::time_point GameData::NextGiftTime() { return NextGiftTimeAt(Clock::now()); }

// The caller passes the instant in, so RemendingTimeSpanForGift subtracts the very value returned
// for a missing time and gets exactly zero.
GameData::Clock::time_point GameData::NextGiftTimeAt(Clock::time_point now) {
  if (!PlayerPrefs::HasKey("LastBonusTime")) return now;
  std::string text = PlayerPrefs::GetString("LastBonusTime", "");
  int64_t fileTime = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fileTime);
  // from_chars stops at the first character that is no digit, so the end check turns down text
  // such as "123abc"; a number too large for 64 bits sets ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    GameLog::Alert(">>>>> LastBonusTime is no decimal file time: " + text);
    return now;
  }
  // 100 ns steps since 1601 to the clock's own epoch (1970).
  auto since1970 = std::chrono::duration<int64_t, std::ratio<1, 10000000>>(fileTime - kFileTimeEpochOffset);
  // A stored count of the offset plus 10,000,000 comes out as one second after 1970.
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since1970));
}

// Inverse of NextGiftTimeAt: one second after 1970 is written as 116444736010000000.
void GameData::SetNextGiftTime(Clock::time_point when) {
  auto ticks =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(when.time_since_epoch());
  PlayerPrefs::SetString("LastBonusTime", std::to_string(ticks.count() + kFileTimeEpochOffset));
}

GameData::Clock::duration GameData::RemendingTimeSpanForGift() {
  auto now = Clock::now();
  return NextGiftTimeAt(now) - now;
}

bool GameData::GiftAvalible() {
  // Fractional seconds keep a short remainder positive: with 0.4 s left the gift is not yet
  // available, where whole seconds would already give 0.
  return std::chrono::duration_cast<std::chrono::duration<double>>(RemendingTimeSpanForGift()).count() <= 0;
}

int GameData::PlayerSpLevelPro() { return LocalDataTool::GetInt("SpLevel_Knifes", 0); }

void GameData::SetPlayerSpLevelPro(int value) {
  // The maximum is read before the store, and only an exact match sends the event.
  if (value == GetSpLevelMaxProcess()) EventReportTool::SendEvent("splevel_max_" + std::to_string(Level()));
  LocalDataTool::SetInt("SpLevel_Knifes", value);
}

int GameData::GetSpLevelMaxProcess() { return LocalDataTool::GetBool("SplevelGuidePlay") ? 105 : 32; }

bool GameData::GetGuideStatusByStage(int stage) {
  return LocalDataTool::GetBool("PlayerGuideStep__" + std::to_string(stage));
}

void GameData::SetGuideStatusByStage(int stage) { LocalDataTool::SetBool("PlayerGuideStep__" + std::to_string(stage), true); }

void GameData::GenerateStarConfig() {
  float m = PlayerInfo::PlayerMoney();
  // Two stars is the result from 80 upwards and for a negative balance.
  int stars = 2;
  if (m >= 0 && m < 20) stars = 5;
  else if (m >= 20 && m < 50) stars = GameTools::GetRandomByTween(3, 4);
  else if (m >= 50 && m < 80) stars = GameTools::GetRandomByTween(2, 3);
  LocalDataTool::SetInt("LevelStarConfig_" + std::to_string(Level()), stars);
}

ItemType GameData::GetSpLevelType() {
  float m = PlayerInfo::PlayerMoney();
  if (m < 20) return ItemType::Money;
  if (m < 50) return GameTools::GetRandomResult(50, 100) ? ItemType::Money : ItemType::Gold;
  if (m < 80) return GameTools::GetRandomResult(33, 100) ? ItemType::Money : ItemType::Gold;
  if (m < 90) return GameTools::GetRandomResult(25, 100) ? ItemType::Money : ItemType::Gold;
  return ItemType::Gold;
}

int GameData::Level() { return PlayerInfo::PlayerLevel(); }

void GameData::SetLevel(int value) {
  PlayerInfo::SetPlayerLevel(value);
  if (auto* c = Controller()) c->UpdateLable();
}

int GameData::WheelTimes() { return PlayerInfo::PlayerWheelTimes(); }
void GameData::SetWheelTimes(int value) { PlayerInfo::SetPlayerWheeelTimes(value); }
int GameData::Gold() { return PlayerInfo::PlayerGold(); }

void GameData::SetGold(int value) {
  PlayerInfo::SetPlayerGold(value);
  RefreshGoldDisplay();
}

float GameData::Money() { return PlayerInfo::PlayerMoney(); }

void GameData::SetMoney(float value) {
  PlayerInfo::SetPlayerMoney(value);
  RefreshMoneyDisplay();
}

LevelData GameData::GetCurrentLevelStageConfig() {
  auto* c = Controller();
  int level = Level();
  // A level of 0 would make the row index below wrap around, and a negative one would turn into a
  // huge size and pick the last row.
  if (!c || c->LevelStages.empty() || level < 1) {
    GameLog::Error(">>>>> level table needs the game controller and a level of at least 1");
    return LevelData{};
  }
  size_t row = std::min(static_cast<size_t>(level), c->LevelStages.size()) - 1;
  return c->LevelStages[row];
}

float GameData::ScreenHeight() {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->orthographicSize() * 2.0f : 0.0f;
}

float GameData::ScreenWidth() {
  if (!engine::Camera::main() || engine::Screen::height() <= 0) return 0;
  // World units per pixel times the pixel width: a view 10 units high on a 1080 by 1920 screen is
  // 10 / 1920 * 1080 = 5.625 wide.
  return ScreenHeight() / static_cast<float>(engine::Screen::height()) * static_cast<float>(engine::Screen::width());
}

int64_t GameData::GetTimeStamp(bool bflag) { return GameTools::GetTimeStamp(bflag); }

void GameData::ResetInterFrequency() { interstitialFc = GameTools::GetRandomByTween(2, 4); }

void GameData::ResetState() {
  // Assigns the fields directly, so no controller or display is called; stored preferences and the
  // player record keep their values.
  isGameOver = false;
  interstitialFc = 2;
  _stage = 0;
  _currentLife = 0;
  _levelTimes = 0;
  _playerPowerDisplay = 0;
}

}  // namespace bd
