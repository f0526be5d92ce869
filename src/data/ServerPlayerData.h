#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/GameParam.h"
#include "data/GameScore.h"
#include "data/LoginResponce.h"
#include "data/MatchInfo.h"
#include "data/RoomItem.h"

namespace bd {

// What the game server told us about the logged-in player, the current match and game, the
// match history and the install attribution. Owned by the game-server client for the whole
// process; screens read it through APIManager::PlayerData() and never copy it.
class ServerPlayerData {
 public:
  std::shared_ptr<LoginResponce> loginData;
  std::shared_ptr<MatchInfo> matchInfoData;
  std::shared_ptr<GameParam> currentGameParam;
  std::shared_ptr<GameScore> currentGameScore;
  std::vector<std::shared_ptr<MatchInfo>> gameRecordData;  // a failed element decode is null
  bool gameRecordDataIsNew = false;
  std::set<int> settlementShownGames;
  int currentMatchRoomID = 0;
  int currentGameID = 0;
  std::string organic = "NONE";
  std::optional<std::string> media_source;
  std::optional<std::string> AttributionOrganic;
  std::optional<std::string> ServerOrganic;

  // Run after a login reply is taken; empty: the panel manager's head and nickname channels.
  static inline std::function<void()> headChanged;
  static inline std::function<void()> nickChanged;

  // Taking a login reply stores the token, sets both balances and runs the head and nickname
  // refresh channels.
  const std::shared_ptr<LoginResponce>& LoginData() const { return loginData; }
  void SetLoginData(std::shared_ptr<LoginResponce> data);

  // Setting the match also makes its game the current game.
  const std::shared_ptr<MatchInfo>& MatchInfoData() const { return matchInfoData; }
  void SetMatchInfoData(std::shared_ptr<MatchInfo> info);

  // Created empty on first read; the same record until replaced.
  GameParam& CurrentGameParam();
  GameScore& CurrentGameScore();
  void SetCurrentGameParam(std::shared_ptr<GameParam> p) { currentGameParam = std::move(p); }
  void SetCurrentGameScore(std::shared_ptr<GameScore> s) { currentGameScore = std::move(s); }

  // Replaces the history with the elements of a reply's data array. A settled game whose
  // settlement was already shown on this device reads as claimed (6), as it did before.
  void SetGameRecord(const nlohmann::ordered_json& data);
  // The lobby showed this settled record's settlement: it reads as claimed from now on, also in
  // later history replies that were sent before the claim went through.
  void MarkSettlementShown(MatchInfo& record);
  // The record the lobby must act on, or null.
  std::shared_ptr<MatchInfo> CheckGameRecord(bool IsContinueGame) const;
  // The server room chosen for matching, or null.
  std::shared_ptr<RoomItem> CurrentMatchRoom() const;

  // Forwarders into the login record. Reading before the first login reply is a caller error;
  // they answer defaults instead of crashing.
  std::string PlayerEmail() const;
  void SetPlayerEmail(const std::string& email);
  std::string PlayerNick() const;
  void SetPlayerNick(const std::string& nick);
  int PlayerID() const;
  void SetPlayerID(int id);
  int Gold() const;
  void SetGold(int gold);
  double Money() const;
  void SetMoney(double money);
  bool IsNewPlayerGuide() const;
  void SetIsNewPlayerGuide(bool due);

  int CurrentMatchRoomID() const { return currentMatchRoomID; }
  void SetCurrentMatchRoomID(int id) { currentMatchRoomID = id; }
  int CurrentGameID() const { return currentGameID; }
  void SetCurrentGameID(int id) { currentGameID = id; }
  const std::string& Organic() const { return organic; }
  void SetOrganic(const std::string& o) { organic = o; }
  const std::optional<std::string>& Media_source() const { return media_source; }
  void SetMedia_source(std::optional<std::string> s) { media_source = std::move(s); }

  // Takes an attribution status: type 1 from the attribution service, any other from the server.
  void SetOrganic(int type, std::optional<std::string> organicStatus, std::optional<std::string> source);
  // True unless the install is attributed "Non-organic".
  bool IsOrganicLimitRate() const;
};

}  // namespace bd
