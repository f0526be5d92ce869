/*
 * Keeps the player's server-side state: login data, current match, game history and install
 * attribution. A login passes its token and balance on to PlayerInfo and GameData before the head
 * and nick refreshes run. Shown settlements are remembered by game id, which ties
 * MarkSettlementShown to later SetGameRecord calls and so to what CheckGameRecord picks. Without
 * login data, the login-based getters return 0, false or an empty string and their setters do
 * nothing.
 */
#include "data/ServerPlayerData.h"

#include "util/GameTool.h"
#include "game/GameData.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"

namespace bd {

void ServerPlayerData::SetLoginData(std::shared_ptr<LoginResponce> data) {
  loginData = std::move(data);
  // Null clears the stored login but leaves the auth token, gold and money set earlier as they
  // are.
  if (!loginData) return;
  PlayerInfo::SetPlayerAuth(loginData->authorization);
  if (loginData->balance) {
    GameData::SetGold(loginData->balance->chips);
    GameData::SetMoney(static_cast<float>(loginData->balance->money));
  }
  // The panel manager's channels unless a test or the app's wiring put something else there.
  if (headChanged) headChanged();
  else if (UIManager::Instance) UIManager::Instance->RefrushHead();
  if (nickChanged) nickChanged();
  else if (UIManager::Instance) UIManager::Instance->RefrushNick();
}

void ServerPlayerData::SetMatchInfoData(std::shared_ptr<MatchInfo> info) {
  matchInfoData = std::move(info);
  // Without the player's side there is no id to take, so currentGameID keeps its earlier value.
  if (matchInfoData && matchInfoData->mine) currentGameID = matchInfoData->mine->game_id;
}

GameParam& ServerPlayerData::CurrentGameParam() {
  // Created on first use, so callers can fill in members without a null check.
  if (!currentGameParam) currentGameParam = std::make_shared<GameParam>();
  return *currentGameParam;
}

GameScore& ServerPlayerData::CurrentGameScore() {
  if (!currentGameScore) currentGameScore = std::make_shared<GameScore>();
  return *currentGameScore;
}

void ServerPlayerData::SetGameRecord(const nlohmann::ordered_json& data) {
  // Set before the array test: a reply of another type also counts as new and leaves the history
  // empty.
  gameRecordDataIsNew = true;
  gameRecordData.clear();
  if (!data.is_array()) return;
  for (const auto& element : data) {
    auto record = GameTool::JsonDataToObject<MatchInfo>(element);
    // A reply may still report 5 for a game whose settlement was already shown. If game 12 was
    // marked, its 5 becomes 6 here, so CheckGameRecord does not return it again.
    if (record && record->mine && record->mine->status == 5 && settlementShownGames.count(record->mine->game_id))
      record->mine->status = 6;
    // A record that failed to decode is stored as null, so readers of gameRecordData must test
    // each entry.
    gameRecordData.push_back(std::move(record));
  }
}

void ServerPlayerData::MarkSettlementShown(MatchInfo& record) {
  if (!record.mine) return;
  // Changes the record at hand; the id stored next carries the mark over to histories loaded
  // later.
  record.mine->status = 6;
  settlementShownGames.insert(record.mine->game_id);
}

std::shared_ptr<MatchInfo> ServerPlayerData::CheckGameRecord(bool IsContinueGame) const {
  // Records that failed to decode, or lack the player's side, are never acted on.
  auto usable = [](const std::shared_ptr<MatchInfo>& m) { return m && m->mine; };
  // A separate first pass gives unfinished games priority over list order. With statuses 5 then 1,
  // continuing returns the second record; otherwise the first is returned.
  if (IsContinueGame)
    for (const auto& m : gameRecordData)
      if (usable(m) && m->mine->status <= 2) return m;
  for (const auto& m : gameRecordData)
    if (usable(m) && (m->mine->status == 5 || (IsContinueGame && m->mine->status == 3))) return m;
  return nullptr;
}

std::shared_ptr<RoomItem> ServerPlayerData::CurrentMatchRoom() const {
  if (!APIManager::Instance) return nullptr;
  return APIManager::Instance->ConfigMgr().GetRoomItem(currentMatchRoomID);
}

std::string ServerPlayerData::PlayerEmail() const { return loginData ? loginData->email : std::string(); }
void ServerPlayerData::SetPlayerEmail(const std::string& email) {
  if (loginData) loginData->email = email;
}
std::string ServerPlayerData::PlayerNick() const { return loginData ? loginData->name : std::string(); }
void ServerPlayerData::SetPlayerNick(const std::string& nick) {
  if (loginData) loginData->name = nick;
}
int ServerPlayerData::PlayerID() const { return loginData ? loginData->user_id : 0; }
void ServerPlayerData::SetPlayerID(int id) {
  if (loginData) loginData->user_id = id;
}
int ServerPlayerData::Gold() const { return loginData && loginData->balance ? loginData->balance->chips : 0; }
void ServerPlayerData::SetGold(int gold) {
  if (!loginData) return;
  // A login reply may lack a balance, so one is created to hold the amount.
  if (!loginData->balance) loginData->balance = std::make_shared<BalanceData>();
  loginData->balance->chips = gold;
}
double ServerPlayerData::Money() const { return loginData && loginData->balance ? loginData->balance->money : 0; }
void ServerPlayerData::SetMoney(double money) {
  if (!loginData) return;
  if (!loginData->balance) loginData->balance = std::make_shared<BalanceData>();
  loginData->balance->money = money;
}
bool ServerPlayerData::IsNewPlayerGuide() const { return loginData && loginData->show_guide == 1; }
void ServerPlayerData::SetIsNewPlayerGuide(bool due) {
  if (loginData) loginData->show_guide = due ? 1 : 0;
}

void ServerPlayerData::SetOrganic(int type, std::optional<std::string> organicStatus, std::optional<std::string> source) {
  // Normalized first, so a stored status is neither null nor empty; "NONE" marks a call that
  // brought no status.
  if (!organicStatus || organicStatus->empty()) organicStatus = "NONE";
  if (type == 1) AttributionOrganic = organicStatus;
  else ServerOrganic = organicStatus;
  // A call without a source keeps the one known from an earlier call.
  if (source) media_source = source;
  // Other types only store their status until a type 1 call has arrived; from then on, every call
  // continues to the post below.
  if (!AttributionOrganic) return;
  GameLog::Log(">>>>>归因返回: " + AttributionOrganic.value_or("null") + ", " + ServerOrganic.value_or("null") + ", " +
               media_source.value_or("null"));
  // The match is exact and case-sensitive, so "NONE" and any unknown status end up as "Organic".
  // ServerOrganic is logged but does not affect the result.
  organic = *AttributionOrganic == "Non-organic" ? "Non-organic" : "Organic";
  GameLog::Log(">>>>>归因完成: " + organic);
  if (APIManager::Instance) APIManager::Instance->PostFlyerID();
}

bool ServerPlayerData::IsOrganicLimitRate() const {
  // An undetermined value, empty or "NONE", is treated the same as "Organic".
  return organic == "Organic" || organic == "NONE" || organic.empty();
}

}  // namespace bd
