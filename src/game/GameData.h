#pragma once
#include <chrono>
#include <cstdint>

#include "game/ItemType.h"
#include "game/LevelData.h"

namespace bd {

// Process-wide state of the knife game (stage, lives, game over) and the player values kept in
// the preference store. Setters reach the game controller and the currency displays, so a value
// changed anywhere shows at once. Nothing of the plain state is persisted.
class GameData {
 public:
  using Clock = std::chrono::system_clock;

  // The current game has ended: throws, new knives and hit handling check it.
  static inline bool isGameOver = false;
  // Interstitial frequency, redrawn in 2..4 by ResetInterFrequency.
  static inline int interstitialFc = 2;

  // 1-based stage of the current level; the stage equal to totalStage is the boss.
  static int Stage() { return _stage; }
  static void SetStage(int value);
  // Lives left. Lowering plays the heart loss and ends the combo before the hearts are redrawn.
  static int CurrentLife() { return _currentLife; }
  static void SetCurrentLife(int value);
  // Boss wheels cleared since the process started.
  static int LevelTimes() { return _levelTimes; }
  static void SetLevelTimes(int value) { _levelTimes = value; }
  // Never negative.
  static int PlayerPowerDisplay() { return _playerPowerDisplay; }
  static void SetPlayerPowerDisplay(int value) { _playerPowerDisplay = value < 0 ? 0 : value; }

  // Preference-store values.
  static int SelectedKnifeIndex();
  static void SetSelectedKnifeIndex(int value);
  static bool Sound();
  static void SetSound(bool on);
  static bool Vibration();
  static void SetVibration(bool on);
  static bool Music();
  static void SetMusic(bool on);
  // Stored as the decimal count of 100 ns steps since 1601-01-01 UTC; "now" when missing or
  // unreadable, so the gift reads as available until a time is stored.
  static Clock::time_point NextGiftTime();
  static void SetNextGiftTime(Clock::time_point when);
  static bool GiftAvalible();
  static Clock::duration RemendingTimeSpanForGift();

  // The SpLevel and star group.
  static int PlayerSpLevelPro();
  static void SetPlayerSpLevelPro(int value);
  static int GetSpLevelMaxProcess();
  static bool GetGuideStatusByStage(int stage);
  static void SetGuideStatusByStage(int stage);
  static void GenerateStarConfig();
  static ItemType GetSpLevelType();

  // Forwarded to the player record.
  static int Level();
  static void SetLevel(int value);
  static int WheelTimes();
  static void SetWheelTimes(int value);
  static int Gold();
  static void SetGold(int value);
  static float Money();
  static void SetMoney(float value);

  // The level table row of the current level: index min(Level, rows) - 1 of the controller's
  // LevelStages. Without a controller or with a level below 1 it logs an error and returns a
  // default row.
  static LevelData GetCurrentLevelStageConfig();
  // Height of the main camera's view in world units (twice its orthographic half height), and the
  // width at the screen's aspect; 0 without a main camera.
  static float ScreenHeight();
  static float ScreenWidth();

  static int64_t GetTimeStamp(bool bflag);
  static void ResetInterFrequency();

  // Test support: back to the process-start values of the plain state.
  static void ResetState();

  // 100 ns steps between 1601-01-01 and 1970-01-01.
  static constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;

 private:
  static Clock::time_point NextGiftTimeAt(Clock::time_point now);

  static inline int _stage = 0;
  static inline int _currentLife = 0;
  static inline int _levelTimes = 0;
  static inline int _playerPowerDisplay = 0;
};

}  // namespace bd
