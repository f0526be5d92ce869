#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/BalanceData.h"
#include "data/DepositBill.h"
#include "data/ServerConfigData.h"
#include "data/ServerPlayerData.h"
#include "net/APIRequest.h"
#include "net/APIState.h"
#include "net/GameState.h"
#include "ui/Singleton.h"

namespace bd {

// The game-server client: creates, signs, sends and answers every request, holds the server
// clock, and owns the player data, the server configuration and the open deposit order for the
// life of the process. Lives on a scene object that survives scene loads.
class APIManager : public Singleton<APIManager> {
 public:
  using Json = nlohmann::ordered_json;
  using RequestPtr = std::shared_ptr<APIRequest>;

  // Where the client reaches other parts of the app (device services, panels, analytics).
  // Each slot has a working default; tests and the app's wiring may replace them.
  struct Hooks {
    std::function<int64_t()> timestamp;          // local time stamp
    std::function<std::string()> udid;
    std::function<std::string()> bundleId;
    std::function<std::string()> deviceName;
    std::function<std::string()> operatingSystem;
    std::function<std::string()> systemLanguage;  // "English", "ChineseSimplified", ..., "Unknown"
    std::function<void()> connectionLost;          // opens the connection-lost panel
    std::function<void(const Json&)> parseUpgradeData;  // the version-check data
    std::function<void()> trackStartGame;
    std::function<void()> trackTutorialGameEnter;
    std::function<void(int)> trackBattleEnter;
    std::function<void()> trackTutorialGameComplete;
    std::function<void(int)> trackBattleComplete;
    std::function<void()> sendAnalyticsLogin;      // the analytics back end's login
    std::function<bool()> idfaEnabled;
    std::function<std::string()> idfa;
    std::function<bool()> hasAttributionId;
    std::function<std::string()> attributionId;
    std::function<void()> openDepositWaiting;
    std::function<void()> closeDepositWaiting;
    std::function<void()> closeDeposit;
    std::function<void()> depositFailed;           // the deposit panel's failed-deposit step
    std::function<void()> depositSucceeded;        // the "Payment successful" message box
  };
  static Hooks& hooks();
  // Every slot back to its default.
  static void ResetHooks();

  // Re-login after an expired token (code 1100): one at a time; the first at once, then after
  // pauses that double up to a cap; from the fifth refusal in a row on, the connection-lost
  // panel is shown too. A reply that proves a token good ends the series.
  static constexpr float kReloginFirstPause = 1.0f;
  static constexpr float kReloginMaxPause = 30.0f;
  static constexpr int kReloginRefusalsBeforePanel = 4;
  static constexpr float kReloginReplyLimit = 60.0f;
  // Pause before the re-login that follows `refusals` refusals in a row.
  static float ReloginPause(int refusals);

  // A success handler throws this when a reply's data cannot be decoded into the record it must
  // hold; the reply is then answered like a transport failure.
  struct ReplyDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  std::vector<RequestPtr> listAPIRequest;
  Json deviceInfo = Json::object();
  Json upgradeInfo = Json::object();
  bool bNeedUpgrade = false;
  int64_t timeDt = 0;
  int64_t cachedServerTime = 0;
  APIState state = APIState::Init;
  ServerConfigData configMgr;
  ServerPlayerData playerData;
  GameState game_state = GameState::Init;
  bd::DepositBill depositBill;
  bool isPostIDFA = false;

  ServerConfigData& ConfigMgr() { return configMgr; }
  ServerPlayerData& PlayerData() { return playerData; }
  GameState Game_State() const { return game_state; }
  void SetGame_State(GameState s) { game_state = s; }
  bd::DepositBill& DepositBill() { return depositBill; }

  void Start() override;

  // --- request layer ---------------------------------------------------------------------------
  // The only way requests are made; `url` is relative to the server base (or a full address).
  RequestPtr CreateRequest(const std::string& url, const std::string& method);
  void AddLoginParams(APIRequest& request);
  void RequestSuccess(APIRequest& request, const Json& data);
  void RequestFailure(APIRequest& request, int api_code, const Json& data);
  void SetServerTime(int64_t time);
  int64_t GetServerTime() const;
  void AppLeave();
  void AppEnter();
  void ClearAllRequest();
  void InitDeviceInfo();
  void InitUpgradeInfo();
  int64_t LocalTimestamp() const;

  // --- operations ----------------------------------------------------------------------------
  void UpgradeCheck();
  void Login();
  void UserGuestLogin();
  RequestPtr UserAccountLogin();
  void UserAutoLogin();
  RequestPtr UserPassDayLogin();
  void GetConfigs();
  RequestPtr PostFlyerID();  // null when it does not send
  RequestPtr GetGameRecorde();
  RequestPtr UserBindEmail(const std::string& email, const std::string& password);
  RequestPtr UserGuideCommit();
  RequestPtr PostLoginReward();
  RequestPtr RequestChangeHead(int index);
  RequestPtr RequestChangeNick(const std::string& newNick);
  RequestPtr RequestMatchBegin(int id, const std::string& jsonRoom);
  RequestPtr RequestGetMatchResult();
  RequestPtr PostGiveUPGame(int gameid);
  RequestPtr PostGameBegin();
  RequestPtr PostGameEnd(int score, const std::string& jsonScoreParam);
  // The same with the game's input log (the server replays it). Sent once this game's
  // "game/begin" has been answered, since the server refuses an end before a begin.
  RequestPtr PostGameEnd(int score, const std::string& jsonScoreParam, const std::string& inputLog);
  RequestPtr GetCurrentGameInfo();
  RequestPtr PostClaim(int game_id);
  RequestPtr RequestPaypalDeposit(int amount);
  RequestPtr GetPaypalDepositStatus();
  RequestPtr PostStripeCharge(int charge_id);
  RequestPtr GetStripeCharge();
  RequestPtr GetMessage();
  RequestPtr MarkMessage(const std::string& offerwallMessageID);
  RequestPtr StartPhoneVerify(const std::string& phone);
  // `cash_id` names this cash-out request (a repeat with the same id is the same request);
  // `amount_cents` is the amount taken from the money balance, the fee included.
  RequestPtr SubmitCash(int cash_id, const std::string& phone, const std::string& code, const std::string& address,
                        int amount_cents);
  RequestPtr GetCashHistory();
  RequestPtr VerifyEmail(const std::string& email);
  RequestPtr ResendVerifyEmail();
  RequestPtr VerifyAccount(const std::string& country, const std::string& province, const std::string& city,
                           const std::string& address_line1, const std::string& address_line2,
                           const std::string& postal_code, const std::string& first_name,
                           const std::string& last_name, const std::string& birthday);
  RequestPtr PostAFOrganic();

  // A matching that failed gives up the match-begin request it may still have in flight: its
  // reply, whenever it comes, is dropped, and no match is kept or played from it.
  void DropPendingMatchBegin();

  // The success handler of the three logins.
  void LoginSuccessful(const Json& data);
  // A "balance" value decoded; null when it is no object.
  std::shared_ptr<BalanceData> GetBalance(const Json& data);
  void MonitorRefresh() {}

  // A reply text with the secrets it may carry (login token, card client secret) blanked out,
  // for the log.
  static std::string RedactForLog(const std::string& path, const std::string& content);

 private:
  std::weak_ptr<APIRequest> gameBeginInFlight_;
  void OnRequestComplete(const std::string& path, int64_t status, const std::string& content, APIRequest& request);
  void ShowConnectionLost();
  // A start-up step (version check, login, configuration) the server refused with a result code:
  // "RequestErrorInfo" is posted with the code, so the start-up can tell the player and retry.
  void AddStartupFailure(APIRequest& request);
  void ApplyBalance(const Json& balance);
  void OnDepositStatus(const Json& data);
  void SetMatchFromData(const Json& data);
  void Post(const std::string& name);
  void Post(const std::string& name, const std::string& payload);
  RequestPtr SendGuestLogin();
  void OnTokenRefused(const APIRequest& request);
  void Relogin();
  engine::Task ReloginAfter(float seconds);
  // Drops the reply unless the current game is still `gameId`.
  void GuardGame(APIRequest& request, int gameId);
  // Drops the reply unless the current game is still `gameId` and its match has not moved on.
  void GuardMatchStep(APIRequest& request, int gameId);

  // The match-begin request whose reply may still be taken; counts up with every one sent and
  // every one given up.
  int matchBeginTicket_ = 0;
  // Counts every step that moves the current match on (a match begun, its game begun or ended,
  // a match given up), so a reply about an earlier step is known as stale.
  int matchProgress_ = 0;

  std::weak_ptr<APIRequest> reloginRequest_;
  bool reloginPending_ = false;  // a re-login is waiting for its pause or its reply
  float reloginDeadline_ = 0;    // real time after which a pending re-login no longer counts
  int tokenRefusals_ = 0;        // 1100 replies in a row, one per re-login round
};

}  // namespace bd
