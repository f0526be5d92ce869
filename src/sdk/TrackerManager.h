#pragma once
#include <string>

namespace bd {

// The app's milestones as named analytics events, all sent through EventReportTool.
class TrackerManager {
 public:
  // Suffix of the events that take an index: index - 1 below 4, the index itself from 4 on
  // (1, 2, 3, 4, 5 give 0, 1, 2, 4, 5; 3 never occurs).
  static int EventSuffix(int index) { return index < 4 ? index - 1 : index; }

  static void OpenApp();                       // "Game_start"
  static void StartGame();                     // "Game_enter"
  static void InputUserInfo();                 // "Guest_create_succeed"
  static void TutorialMatching();              // "Tutorial_Matching_enter"
  static void ClickToPlayGame();               // "Lobby_click_start"
  static void GamelistUI();                    // "Gamelist_enter"
  static void GamelistClickLevel(int index);   // "Gamelist_click_level_" + n
  static void MatchingEnter(int index);        // "Matching_enter_" + n
  static void TutorialGameEnter();             // "Tutorial_game_enter"
  static void BattleEnter(int index);          // "Battle_enter_" + n
  static void TutorialGameComplete();          // "Tutorial_game_complete"
  static void BattleComplete(int index);       // "Battle_complete_" + n
  static void TutorialGameRanking();           // "Tutorial_game_ranking"
  static void BattleWin(int index);            // "Battle_win_" + n
  static void BattleLose(int index);           // "Battle_lose_" + n
  static void TutorialGameRankingClickNext();  // "Tutorial_game_ranking_click_next"
  static void ClickDeposit(int index);         // "Iap_" + index
  static void DepositSuccess(int index);       // "Iap_" + index + "_succeed"
  static void EnterWithdrawUI();               // "Withdraw_enter"
  static void WithdrawSuccess();               // "Withdraw_succeed"
  // "lose_life" with "stage" = level + "-" + stage of the current game.
  static void LoseLifed();
  static void LoseLifed(int level, int stage);

 private:
  static void Send(const std::string& name);
  static void Send(const std::string& prefix, int index);
};

}  // namespace bd
