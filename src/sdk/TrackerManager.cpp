/*
 * Turns each milestone into an event name and passes it to EventReportTool::SendEvent. Fixed names
 * use the one-argument Send, and level events use the overload that appends EventSuffix(index).
 * Deposit events build their names themselves, and the life-loss event is the one that carries
 * parameters.
 */
#include "sdk/TrackerManager.h"

#include "game/GameData.h"
#include "sdk/EventReportTool.h"

namespace bd {

void TrackerManager::Send(const std::string& name) { EventReportTool::SendEvent(name, nullptr); }
void TrackerManager::Send(const std::string& prefix, int index) {
  // The suffix is shifted below 4 only: BattleEnter(3) sends "Battle_enter_2", BattleEnter(4)
  // sends "Battle_enter_4". The index is not range-checked, so 0 would give "Battle_enter_-1".
  EventReportTool::SendEvent(prefix + std::to_string(EventSuffix(index)), nullptr);
}

void TrackerManager::OpenApp() { Send("Game_start"); }
void TrackerManager::StartGame() { Send("Game_enter"); }
void TrackerManager::InputUserInfo() { Send("Guest_create_succeed"); }
void TrackerManager::TutorialMatching() { Send("Tutorial_Matching_enter"); }
void TrackerManager::ClickToPlayGame() { Send("Lobby_click_start"); }
void TrackerManager::GamelistUI() { Send("Gamelist_enter"); }
void TrackerManager::GamelistClickLevel(int index) { Send("Gamelist_click_level_", index); }
void TrackerManager::MatchingEnter(int index) { Send("Matching_enter_", index); }
void TrackerManager::TutorialGameEnter() { Send("Tutorial_game_enter"); }
void TrackerManager::BattleEnter(int index) { Send("Battle_enter_", index); }
void TrackerManager::TutorialGameComplete() { Send("Tutorial_game_complete"); }
void TrackerManager::BattleComplete(int index) { Send("Battle_complete_", index); }
void TrackerManager::TutorialGameRanking() { Send("Tutorial_game_ranking"); }
void TrackerManager::BattleWin(int index) { Send("Battle_win_", index); }
void TrackerManager::BattleLose(int index) { Send("Battle_lose_", index); }
void TrackerManager::TutorialGameRankingClickNext() { Send("Tutorial_game_ranking_click_next"); }
// The deposit index is used unshifted, unlike the level events: 3 gives "Iap_3".
void TrackerManager::ClickDeposit(int index) { Send("Iap_" + std::to_string(index)); }
void TrackerManager::DepositSuccess(int index) { Send("Iap_" + std::to_string(index) + "_succeed"); }
void TrackerManager::EnterWithdrawUI() { Send("Withdraw_enter"); }
void TrackerManager::WithdrawSuccess() { Send("Withdraw_succeed"); }

// Level and stage are read at the moment of the call, so call this while GameData still describes
// the game in question.
void TrackerManager::LoseLifed() { LoseLifed(GameData::Level(), GameData::Stage()); }

void TrackerManager::LoseLifed(int level, int stage) {
  nlohmann::ordered_json dict = nlohmann::ordered_json::object();
  // Sent as one string: level 2, stage 5 becomes "2-5".
  dict["stage"] = std::to_string(level) + "-" + std::to_string(stage);
  EventReportTool::SendEvent("lose_life", dict);
}

}  // namespace bd
