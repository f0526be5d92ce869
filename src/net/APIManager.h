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
  RequestPtr GetCurrentGameInfo();
  RequestPtr PostClaim(int game_id);
  RequestPtr RequestPaypalDeposit(int amount);
  RequestPtr GetPaypalDepositStatus();
  RequestPtr PostStripeCharge(int charge_id);
  RequestPtr GetStripeCharge();
  RequestPtr GetMessage();
  RequestPtr MarkMessage(const std::string& offerwallMessageID);
  RequestPtr StartPhoneVerify(const std::string& phone);
  RequestPtr SubmitCash(int cash_id, const std::string& phone, const std::string& code, const std::string& address);
  RequestPtr GetCashHistory();
  RequestPtr VerifyEmail(const std::string& email);
  RequestPtr ResendVerifyEmail();
  RequestPtr VerifyAccount(const std::string& country, const std::string& province, const std::string& city,
                           const std::string& address_line1, const std::string& address_line2,
                           const std::string& postal_code, const std::string& first_name,
                           const std::string& last_name, const std::string& birthday);
  RequestPtr PostAFOrganic();

  // The success handler of the three logins.
  void LoginSuccessful(const Json& data);
  // A "balance" value decoded; null when it is no object.
  std::shared_ptr<BalanceData> GetBalance(const Json& data);
  void MonitorRefresh() {}

  // A reply text with the secrets it may carry (login token, card client secret) blanked out,
  // for the log.
  static std::string RedactForLog(const std::string& path, const std::string& content);

 private:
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
};

}  // namespace bd
