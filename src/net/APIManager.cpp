/*
 * Sends the game server's requests and applies the replies to the player, match, config and
 * deposit records. CreateRequest adds the shared parameters and lists the request;
 * OnRequestComplete unlists it, drops stale replies and routes the others by their code to the
 * success or failure handlers. A successful login starts the config, attribution and history
 * requests, and a refused token starts a paced re-login. A ticket, the game id and a progress
 * counter keep late match replies from overwriting newer state. Panels, tracking and device facts
 * are reached through replaceable hooks.
 */
#include "net/APIManager.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "data/LoginResponce.h"
#include "data/MatchInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/WebViewAddress.h"
#include "game/GameData.h"
#include "net/ConstantsTool.h"
#include "net/JsonCheck.h"
#include "net/JsonTool.h"
#include "persistence/PlayerInfo.h"
#include "net/NetworkManager.h"
#include "sdk/GameDeviceInfo.h"
#include "sdk/TrackerManager.h"
#include "startup/UpgradeExtension.h"
#include "ui/ConnectionLostUI.h"
#include "ui/MessageBoxUI.h"
#include "ui/NotificationExtansion.h"
#include "ui/UIManager.h"
#include "util/BoundedJson.h"
#include "util/GameLog.h"
#include "util/GameTool.h"
#include "util/LogUtil.h"

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

// Falls back from the distribution's display name to the kernel name and release, and then to a
// fixed word, so the result is not left empty by a missing file.
std::string ReadOsRelease() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=".
    std::string v = line.substr(12);
    // The value may be quoted in this file: "Some OS 1" with quotes becomes Some OS 1. The size
    // test keeps a lone quote from being cut.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    return v;
  }
  struct utsname u{};
  if (uname(&u) == 0) return std::string(u.sysname) + " " + u.release;
  return "Unknown";
}

std::string DefaultDeviceName() {
  // The model, not the host name: the host name is often the owner's name.
  std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
  std::string name;
  // A name made of spaces alone counts as missing and falls through to the kernel's name and
  // machine type.
  if (std::getline(in, name) && !name.empty() && name.find_first_not_of(' ') != std::string::npos) return name;
  struct utsname u{};
  if (uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
  return "Desktop";
}

// The engine's language names, from the locale environment.
std::string DefaultLanguage() {
  // The first variable that is set and not empty wins, in the order POSIX gives them: LC_ALL
  // overrides the category, and LANG comes last.
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string loc;
  for (const char* v : vars)
    if (const char* s = std::getenv(v); s && *s) {
      loc = s;
      break;
    }
  if (loc.empty() || loc == "C" || loc == "POSIX") return "Unknown";
  // Cuts territory, encoding and modifier: en_US.UTF-8 becomes en. A locale without any of these
  // is kept whole. The Chinese test below goes back to the full string, because zh_TW and zh_CN
  // both shorten to zh.
  std::string code = loc.substr(0, loc.find_first_of("_.@"));
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  if (code == "zh") {
    bool traditional = loc.find("TW") != std::string::npos || loc.find("HK") != std::string::npos ||
                       loc.find("Hant") != std::string::npos;
    return traditional ? "ChineseTraditional" : "ChineseSimplified";
  }
  static const std::pair<const char*, const char*> kNames[] = {
      {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},
      {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},    {"nl", "Dutch"},      {"en", "English"},
      {"et", "Estonian"},  {"fo", "Faroese"},    {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},
      {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"}, {"is", "Icelandic"},  {"id", "Indonesian"},
      {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},    {"lv", "Latvian"},    {"lt", "Lithuanian"},
      {"nb", "Norwegian"}, {"no", "Norwegian"},  {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
      {"ru", "Russian"},   {"sh", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},  {"es", "Spanish"},
      {"sv", "Swedish"},   {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}};
  for (const auto& [iso, name] : kNames)
    if (code == iso) return name;
  return "Unknown";
}

// Connects the manager to the real game services. Call sites test a hook before calling it, so an
// emptied hook gives a default value or no effect instead of a crash.
APIManager::Hooks DefaultHooks() {
  APIManager::Hooks h;
  h.timestamp = [] { return GameTool::GetTimestamp(); };
  h.udid = [] { return GameTool::GetUDID(); };
  h.bundleId = [] {
    // A configured bundle id takes precedence over the one the platform reports.
    const std::string& b = ConstantsTool::BundleId();
    return b.empty() ? GameTool::GetBundleId() : b;
  };
  h.deviceName = DefaultDeviceName;
  h.operatingSystem = ReadOsRelease;
  h.systemLanguage = DefaultLanguage;
  h.connectionLost = [] {
    // Emitted first and without conditions, so listeners hear of the lost connection even in a
    // scene that has no panel to show.
    engine::AppEvents::Emit("connection_lost");
    UIManager* ui = UIManager::Instance;
    if (ConnectionLostUI* panel = ui ? ui->GetSubPanel<ConnectionLostUI>() : nullptr) panel->OpenUI();
    else GameLog::Error(">>>>>连接断开，但当前场景没有 ConnectionLostUI");
  };
  h.parseUpgradeData = [](const Json& data) { UpgradeExtension::ParseUpgradeData(data); };
  h.trackStartGame = [] { TrackerManager::StartGame(); };
  h.trackTutorialGameEnter = [] { TrackerManager::TutorialGameEnter(); };
  h.trackBattleEnter = [](int id) { TrackerManager::BattleEnter(id); };
  h.trackTutorialGameComplete = [] { TrackerManager::TutorialGameComplete(); };
  h.trackBattleComplete = [](int id) { TrackerManager::BattleComplete(id); };
  h.sendAnalyticsLogin = [] {
    if (NetworkManager::Instance) NetworkManager::Instance->SendLogin();
  };
  h.idfaEnabled = [] { return GameDeviceInfo::idfaEnabled; };
  h.idfa = [] { return GameDeviceInfo::idfa; };
  h.hasAttributionId = [] { return GameTool::HasAttributionId(); };
  h.attributionId = [] { return GameTool::GetAttributionId(); };
  // These do nothing until replaced, so the deposit steps can call them without a deposit screen.
  h.openDepositWaiting = [] {};
  h.closeDepositWaiting = [] {};
  h.closeDeposit = [] {};
  h.depositFailed = [] {};
  h.depositSucceeded = [] {
    UIManager* ui = UIManager::Instance;
    if (MessageBoxUI* box = ui ? ui->GetSubPanel<MessageBoxUI>() : nullptr) box->OpenUI(MsgBoxType::DepositSuc);
  };
  return h;
}

}  // namespace

// Built on first use and shared by all managers, so a replaced hook stays in force until
// ResetHooks.
APIManager::Hooks& APIManager::hooks() {
  static Hooks h = DefaultHooks();
  return h;
}

void APIManager::ResetHooks() { hooks() = DefaultHooks(); }

// Returns the text of a reply that may go to the log. The two path rules match by prefix and
// change the data only when it has the expected shape; the general redaction then runs over the
// whole reply.
std::string APIManager::RedactForLog(const std::string& path, const std::string& content) {
  Json j = BoundedJson::Parse(content);
  // Text that cannot be parsed cannot be searched for secrets, so none of it is logged.
  if (j.is_discarded()) return content.empty() ? content : "<unparsed reply withheld>";
  // A card charge's data is the charge's client secret itself.
  if (path.rfind("stripe/charge", 0) == 0 && j.is_object() && j.contains("data") && j["data"].is_string())
    j["data"] = "***";
  // A checkout address carries its order's key: logged without its query, as the web view does.
  if (path.rfind("paypal/start", 0) == 0 && j.is_object() && j.contains("data") && j["data"].is_object() &&
      j["data"].contains("url") && j["data"]["url"].is_string())
    j["data"]["url"] = engine::WebViewAddress::ForLog(j["data"]["url"].get<std::string>());
  return JsonTool::SecretsRedacted(j);
}

// Resets configs, player data and the deposit, so anything stored in them before Start is lost.
// The device and upgrade details are gathered here once and reused by the login requests.
void APIManager::Start() {
  if (engine::Engine::Exists()) engine::InstallHttp(engine::Engine::Get());
  InitDeviceInfo();
  InitUpgradeInfo();
  configMgr = ServerConfigData{};
  playerData = ServerPlayerData{};
  depositBill = bd::DepositBill{};
  isPostIDFA = false;
  // Looks up Instance on each call instead of capturing `this`, so the source falls back to local
  // time when there is no manager.
  GameTool::SetServerTimeSource([] { return Instance ? Instance->GetServerTime() : GameTool::GetTimestamp(); });
}

int64_t APIManager::LocalTimestamp() const {
  auto& f = hooks().timestamp;
  return f ? f() : GameTool::GetTimestamp();
}

// --- request layer -------------------------------------------------------------------------------

APIManager::RequestPtr APIManager::CreateRequest(const std::string& path, const std::string& method) {
  // The callback holds a handle, not `this`: a reply that comes in after the manager is gone finds
  // null and is ignored.
  auto self = handle<APIManager>();
  auto request = std::make_shared<APIRequest>(
      path, method, [self, path](int64_t status, const std::string& content, APIRequest& r) {
        if (APIManager* m = self.get()) m->OnRequestComplete(path, status, content, r);
      });
  request->SetRunner(handle<engine::Component>());
  request->AddParam("udid", hooks().udid ? hooks().udid() : std::string());
  request->AddParam("bundle_id", hooks().bundleId ? hooks().bundleId() : std::string());
  request->AddParam("version", ConstantsTool::ServerVersion);
  request->AddParam("timestamp", std::to_string(LocalTimestamp()));
  // The list keeps the request alive while it is out; OnRequestComplete and ClearAllRequest take
  // it off again.
  listAPIRequest.push_back(request);
  return request;
}

void APIManager::AddLoginParams(APIRequest& request) {
  const std::string timezone = "Asian/Shanghai";
  const std::string language = hooks().systemLanguage ? hooks().systemLanguage() : "Unknown";
  request.AddParam("timezone", timezone);
  request.AddParam("language", language);
  GameLog::Log(">>>>>>>>>>>>timezone: " + timezone + ">>>language: " + language);
  // By default the JSON library throws on invalid UTF-8 when dumping. Device names come from the
  // system, so bad bytes are replaced instead of making the login fail.
  request.AddParam("device_info", deviceInfo.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void APIManager::InitDeviceInfo() {
  deviceInfo = Json::object();
  deviceInfo["name"] = hooks().deviceName ? hooks().deviceName() : "";
  deviceInfo["os"] = hooks().operatingSystem ? hooks().operatingSystem() : "";
}

// One balance that is not zero is enough: with 0 money and 50 gold both are sent, as money 0 and
// chips 50. The server's name for gold is chips.
void APIManager::InitUpgradeInfo() {
  float money = GameData::Money();
  int gold = GameData::Gold();
  if (money != 0 || gold != 0) {
    upgradeInfo = Json::object();
    upgradeInfo["money"] = static_cast<double>(money);
    upgradeInfo["chips"] = static_cast<double>(gold);
    bNeedUpgrade = true;
  } else {
    bNeedUpgrade = false;
  }
}

void APIManager::OnRequestComplete(const std::string& path, int64_t status, const std::string& content,
                                   APIRequest& request) {
  // The request is answered now whatever happens: drop it from the live list (a request whose
  // transfer failed for good is dropped too, so the list cannot grow without end).
  auto keep = request.shared_from_this();
  // `keep` holds the request through the rest of this method, since erasing it here may drop its
  // last other owner before its handlers have run.
  listAPIRequest.erase(std::remove(listAPIRequest.begin(), listAPIRequest.end(), keep), listAPIRequest.end());
  // Runs before the stale check and before the reply is judged, so work that waits for this
  // request goes on after a stale or failed answer too. PostGameEnd depends on this.
  request.ExecSettledHandlers();
  if (request.IsStale()) {
    GameLog::Log(">>>>>stale reply dropped: " + path);
    return;
  }

  // Shows the connection panel and then runs the failure handlers with code 1000, the same code a
  // reply without a code gets. An exception from a handler is logged and goes no further.
  auto answerLikeTransportFailure = [&] {
    ShowConnectionLost();
    try {
      request.ExecFailedHandler(1000, content);
    } catch (const std::exception& e) {
      LogUtil::LogEx(">>>>>请求失败回调异常: " + path, e);
    }
  };

  if (!content.empty() && JsonCheck::IsJson(content)) {
    const std::string ts = std::to_string(LocalTimestamp());
    GameLog::Log(">>>>>请求完成" + ts + ": " + ConstantsTool::ServerURL() + path);
    GameLog::Log(">>>>>请求结果" + ts + ": " + RedactForLog(path, content));
    if (status == 200) {
      Json reply = BoundedJson::Parse(content);
      bool hasData = reply.is_object() && reply.contains("data");
      // Success needs both code 0 and a data member. A missing code reads as 1000, so it cannot
      // pass for success, and code 0 without data goes down the failure path with code 0.
      int code = JsonTool::GetInt(reply, "code", 1000);
      try {
        if (code == 0 && hasData) RequestSuccess(request, reply);
        else RequestFailure(request, code, reply);
      } catch (const ReplyDecodeError& e) {
        // Data that cannot be decoded ends like a failed transfer, so the failure handlers still
        // run. Other exceptions from handlers are just logged.
        GameLog::Error(std::string(">>>>>请求数据无法解析: ") + path + " " + e.what());
        answerLikeTransportFailure();
      } catch (const std::exception& e) {
        LogUtil::LogEx(">>>>>请求回调异常: " + path, e);
      }
    } else {
      // With another HTTP status the code in the body is not looked at, so the maintenance and
      // refused token codes take effect only with status 200.
      GameLog::Log(">>>>>请求失败: " + std::to_string(status) + "->" + RedactForLog(path, content) + "->提示用户重登");
      answerLikeTransportFailure();
    }
  } else {
    GameLog::Log(">>>>>请求返回内容为空，提示用户重新登录: " + std::to_string(status));
    answerLikeTransportFailure();
  }
}

// The order matters to listeners: the server time is updated first, then the reply's notifications
// are posted, and the request's own success handlers run last. Observers of a notification
// therefore still see the state from before those handlers.
void APIManager::RequestSuccess(APIRequest& request, const Json& data) {
  SetServerTime(JsonTool::GetLong(data, "time", 0));
  // The token was taken: a later refusal starts a new series of re-logins.
  if (request.useAuth) tokenRefusals_ = 0;
  if (auto it = data.find("notification"); it != data.end() && it->is_array()) {
    for (const Json& n : *it) {
      // An element without a payload is skipped rather than half-posted.
      if (!n.is_object() || !n.contains("value")) {
        GameLog::Alert(">>>>>notification without value skipped: " + JsonTool::GetString(n, "name", ""));
        continue;
      }
      NotificationExtansion::PostNotification(this, JsonTool::GetString(n, "name", ""), std::any(n["value"]));
    }
  }
  request.ExecSuccessHandler(data["data"]);
}

// Codes 1 and 1100 are dealt with here and do not reach the failure handlers. A caller that must
// learn of the end in those cases too needs a settled handler.
void APIManager::RequestFailure(APIRequest& request, int api_code, const Json& data) {
  if (api_code == 1) {
    GameLog::Log(">>>>>服务器返回在维护中，提示用户重登");
    ShowConnectionLost();
    return;
  }
  if (api_code == 1100) {
    GameLog::Log(">>>>>Token失效，直接转不需要token的登录");
    OnTokenRefused(request);
    return;
  }
  // Handlers get the whole reply as text, not just its data, with invalid UTF-8 replaced so that
  // the dump cannot throw on it.
  request.ExecFailedHandler(api_code, data.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The first refusal is answered at once, the second after the first pause, the third after twice
// and the fourth after four times that pause, up to the maximum. The loop stops once the maximum
// is reached, so a long series cannot overflow the value.
float APIManager::ReloginPause(int refusals) {
  if (refusals <= 1) return 0;
  float pause = kReloginFirstPause;
  for (int i = 2; i < refusals && pause < kReloginMaxPause; ++i) pause *= 2;
  return std::min(pause, kReloginMaxPause);
}

void APIManager::OnTokenRefused(const APIRequest& request) {
  // The requests that were out with the old token all come back refused: one re-login answers
  // them all. Only the re-login's own refusal starts the next round.
  const bool ownReply = reloginRequest_.lock().get() == &request;
  // A re-login whose reply never came (its transfer gave up after 4 attempts of 10 s) does not
  // hold the next one back for good.
  const float now = engine::Time::realtimeSinceStartup();
  if (reloginPending_ && !ownReply && now < reloginDeadline_) return;
  reloginPending_ = true;
  // Counts rounds, not replies: five requests refused together raise it by one, because the check
  // above returns for the other four while the re-login is pending.
  ++tokenRefusals_;
  // The panel does not end the series; the next re-login is still started or scheduled below.
  if (tokenRefusals_ > kReloginRefusalsBeforePanel) {
    GameLog::Error(">>>>>login refused " + std::to_string(tokenRefusals_) + " times in a row");
    ShowConnectionLost();
  }
  const float pause = ReloginPause(tokenRefusals_);
  // Includes the pause, so a login that is still waiting to be sent does not count as one whose
  // reply is overdue.
  reloginDeadline_ = now + pause + kReloginReplyLimit;
  if (pause <= 0) Relogin();
  else StartCoroutine(ReloginAfter(pause));
}

engine::Task APIManager::ReloginAfter(float seconds) {
  // Real seconds: a faster game clock must not make the server busier.
  engine::WaitAwaiter pause = engine::WaitForSecondsRealtime(seconds);
  co_await pause;
  Relogin();
}

// Does not use the auto login, which leaves authentication on; both logins chosen here switch it
// off, so the refused token is not needed.
void APIManager::Relogin() {
  RequestPtr r = PlayerInfo::PlayerUserName().empty() || PlayerInfo::PlayerPassword().empty() ? SendGuestLogin()
                                                                                              : UserAccountLogin();
  // Lets OnTokenRefused tell the re-login's own refusal from those of other requests.
  reloginRequest_ = r;
  auto done = [this] { reloginPending_ = false; };
  // A reply with code 1 reaches neither of these handlers; the pending flag then stays set, and
  // the deadline in OnTokenRefused lets a later refusal start again.
  r->AddSuccessedHandler([done](const Json&) { done(); });
  r->AddFailedHandler([done](int64_t, const std::string&) { done(); });
}

// Stores the difference between the clocks. With server time 1000 and local time 990 it is 10, so
// at local time 995 GetServerTime gives 1005. A fresh time also ends the frozen one set by
// AppLeave.
void APIManager::SetServerTime(int64_t time) {
  timeDt = time - LocalTimestamp();
  if (cachedServerTime > 0) cachedServerTime = 0;
}

int64_t APIManager::GetServerTime() const {
  if (cachedServerTime > 0) return cachedServerTime;
  return LocalTimestamp() + timeDt;
}

// Freezes the server time while the app is away, so a change of the local clock in between has no
// effect. The message request in AppEnter brings a new time, and until a successful reply arrives
// the frozen value is returned.
void APIManager::AppLeave() { cachedServerTime = GetServerTime(); }

void APIManager::AppEnter() { GetMessage(); }

void APIManager::ClearAllRequest() {
  // The list is emptied before the requests are cleared, so whatever Clear sets off cannot disturb
  // this loop.
  auto all = std::move(listAPIRequest);
  listAPIRequest.clear();
  for (auto& r : all) r->Clear();
}

void APIManager::ShowConnectionLost() {
  if (hooks().connectionLost) hooks().connectionLost();
}

// Used by the upgrade check, the logins and the config request. It turns their failure into one
// notification that carries the code.
void APIManager::AddStartupFailure(APIRequest& request) {
  request.AddFailedHandler([this](int64_t code, const std::string&) {
    GameLog::Alert(">>>>>server refused a start-up step, code " + std::to_string(code));
    // The payload is an int64_t, and std::any needs that exact type when it is read back.
    NotificationExtansion::PostNotification(this, NotificationExtansion::MSGT_RequestErrorInfo, std::any(code));
  });
}

void APIManager::Post(const std::string& name) { NotificationExtansion::PostNotification(this, name); }

void APIManager::Post(const std::string& name, const std::string& payload) {
  // The payload is stored as a std::string; an any_cast to another text type would fail.
  NotificationExtansion::PostNotification(this, name, std::any(payload));
}

// --- operations ----------------------------------------------------------------------------------

void APIManager::UpgradeCheck() {
  auto r = CreateRequest("upgrade/check", "get");
  r->AddSuccessedHandler([this](const Json& data) {
    state = APIState::upgrade_check;
    if (hooks().parseUpgradeData) hooks().parseUpgradeData(data);
    Post(NotificationExtansion::MSGT_UpgradeCheckEnd);
  });
  AddStartupFailure(*r);
  // This check does not depend on a login, so it is sent without the token.
  r->SetUseAuth(false);
  r->Send(10);
  Post(NotificationExtansion::MSGT_UpgradeCheckBegin, "Checking version...");
}

void APIManager::Login() {
  const std::string user = PlayerInfo::PlayerUserName();
  const std::string password = PlayerInfo::PlayerPassword();
  // One missing credential is enough for a guest login, even when a token is stored.
  if (user.empty() || password.empty()) UserGuestLogin();
  else if (PlayerInfo::PlayerAuth().empty()) UserAccountLogin();
  else UserAutoLogin();
}

void APIManager::UserGuestLogin() { SendGuestLogin(); }

APIManager::RequestPtr APIManager::SendGuestLogin() {
  auto r = CreateRequest("user/guest", "post");
  if (bNeedUpgrade) r->AddParam("upgrade_info", upgradeInfo.dump());
  AddLoginParams(*r);
  r->AddSuccessedHandler([this](const Json& data) { LoginSuccessful(data); });
  AddStartupFailure(*r);
  // The login is what obtains the token, so it must not depend on having one.
  r->SetUseAuth(false);
  r->Send(10);
  Post(NotificationExtansion::MSGT_LoginBegin, "Login...");
  return r;
}

APIManager::RequestPtr APIManager::UserAccountLogin() {
  auto r = CreateRequest("user/login", "post");
  if (bNeedUpgrade) r->AddParam("upgrade_info", upgradeInfo.dump());
  r->AddParam("email", PlayerInfo::PlayerUserName());
  r->AddParam("password", PlayerInfo::PlayerPassword());
  AddLoginParams(*r);
  r->AddSuccessedHandler([this](const Json& data) { LoginSuccessful(data); });
  AddStartupFailure(*r);
  r->SetUseAuth(false);
  r->Send(10);
  Post(NotificationExtansion::MSGT_LoginBegin, "Login...");
  return r;
}

void APIManager::UserAutoLogin() {
  // Unlike the guest and account logins, this one does not switch authentication off. If its token
  // is refused with code 1100, OnTokenRefused follows with an account login, since the stored
  // credentials are present.
  auto r = CreateRequest("user/auto_login", "post");
  AddLoginParams(*r);
  r->AddParam("email", PlayerInfo::PlayerUserName());
  r->AddParam("password", PlayerInfo::PlayerPassword());
  r->AddSuccessedHandler([this](const Json& data) { LoginSuccessful(data); });
  AddStartupFailure(*r);
  r->SetRetryTime(0);
  r->Send(10);
  Post(NotificationExtansion::MSGT_LoginBegin, "Login...");
}

// Like several requests below, it has no handlers of its own; the caller adds them to the returned
// request.
APIManager::RequestPtr APIManager::UserPassDayLogin() {
  auto r = CreateRequest("user/auto_login_passday", "post");
  AddLoginParams(*r);
  r->Send(10);
  return r;
}

// Runs after a re-login as well, so configs and game history are then loaded again. The login
// record is stored before the notification goes out and before the follow-up requests are created.
void APIManager::LoginSuccessful(const Json& data) {
  state = APIState::login;
  auto login = GameTool::JsonDataToObject<LoginResponce>(data);
  // OnRequestComplete catches this and answers the request like a failed transfer, so the startup
  // failure handler runs.
  if (!login) throw ReplyDecodeError("login data is no record");
  playerData.SetLoginData(std::move(login));
  Post(NotificationExtansion::MSGT_LoginEnd);
  GetConfigs();
  PostFlyerID();
  GetGameRecorde();
}

void APIManager::GetConfigs() {
  auto r = CreateRequest("configs", "get");
  r->AddSuccessedHandler([this](const Json& data) {
    state = APIState::config;
    // The configs are in place before the notification, so its listeners can read them.
    configMgr.Init(data);
    Post(NotificationExtansion::MSGT_ConfigDataEnd);
    if (hooks().trackStartGame) hooks().trackStartGame();
  });
  AddStartupFailure(*r);
  r->Send(5);
  Post(NotificationExtansion::MSGT_ConfigDataBegin, "Geting configdata...");
}

// Returns null when there is nothing to send: already sent, no token, tracking not enabled or no
// attribution id. A caller must check the result before adding handlers.
APIManager::RequestPtr APIManager::PostFlyerID() {
  if (isPostIDFA) return nullptr;
  if (PlayerInfo::PlayerAuth().empty()) return nullptr;
  if (!hooks().idfaEnabled || !hooks().idfaEnabled()) return nullptr;
  if (!hooks().hasAttributionId || !hooks().hasAttributionId()) return nullptr;
  if (hooks().sendAnalyticsLogin) hooks().sendAnalyticsLogin();
  auto r = CreateRequest("support/idfa_appsflyer_id", "post");
  r->AddParam("idfa", hooks().idfa ? hooks().idfa() : std::string());
  std::string afid = hooks().attributionId ? hooks().attributionId() : std::string();
  r->AddParam("appsflyer_id", afid.empty() ? "NONE_APPSFLYER_ID" : afid);
  r->Send(10);
  // Set on sending, not on success, so a failed attempt is not repeated until Start resets the
  // flag.
  isPostIDFA = true;
  return r;
}

APIManager::RequestPtr APIManager::GetGameRecorde() {
  auto r = CreateRequest("game/history", "get");
  r->AddParam("type", 1);
  r->AddParam("limit", 20);
  r->AddSuccessedHandler([this](const Json& data) {
    playerData.SetGameRecord(data);
    Post(NotificationExtansion::MSGT_GameRecordResponce);
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::UserBindEmail(const std::string& email, const std::string& password) {
  auto r = CreateRequest("user/bind_email", "post");
  r->AddParam("email", email);
  r->AddParam("password", password);
  r->AddSuccessedHandler([this](const Json&) { playerData.SetPlayerEmail(PlayerInfo::PlayerUserName()); });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::UserGuideCommit() {
  auto r = CreateRequest("user/guide_commit", "post");
  // The local flag changes after the server has confirmed, so a failed commit leaves the player
  // marked as new.
  r->AddSuccessedHandler([this](const Json&) { playerData.SetIsNewPlayerGuide(false); });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostLoginReward() {
  auto r = CreateRequest("knife/login_reward", "post");
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::RequestChangeHead(int index) {
  auto r = CreateRequest("user/head", "post");
  r->AddParam("index", index);
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::RequestChangeNick(const std::string& newNick) {
  auto r = CreateRequest("user/name", "post");
  r->AddParam("name", newNick);
  r->Send(10);
  return r;
}

// Replaces the whole match record. It is called from success handlers, where the exception is
// turned into a failed transfer; the old record stays in place in that case.
void APIManager::SetMatchFromData(const Json& data) {
  auto info = GameTool::JsonDataToObject<MatchInfo>(data);
  if (!info) throw ReplyDecodeError("match data is no record");
  playerData.SetMatchInfoData(std::move(info));
}

APIManager::RequestPtr APIManager::RequestMatchBegin(int /*id: the server takes the room from room_params*/,
                                                     const std::string& jsonRoom) {
  auto r = CreateRequest("game/match/begin", "post");
  r->AddParam("type", 1);
  r->AddParam("room_params", jsonRoom);
  // The latest attempt wins: if ticket 1 is still out when a second request takes ticket 2, the
  // reply to the first no longer matches and is dropped as stale.
  const int ticket = ++matchBeginTicket_;
  r->SetReplyGuard([this, ticket] { return ticket == matchBeginTicket_; });
  r->AddSuccessedHandler([this](const Json& data) {
    // One match per ticket: a repeated success of this request must not open it again.
    ++matchBeginTicket_;
    ++matchProgress_;
    if (JsonTool::ContainsKey(data, "info")) SetMatchFromData(data["info"]);
    if (JsonTool::ContainsKey(data, "balance")) ApplyBalance(data["balance"]);
    // Must come after the record is set and the counter is raised: it reads the current game id
    // and captures the current progress for its own guard.
    RequestGetMatchResult();
    game_state = GameState::MatchBegin;
  });
  r->Send(10);
  return r;
}

void APIManager::DropPendingMatchBegin() {
  // No transfer is cancelled; the outstanding request's guard just stops matching.
  ++matchBeginTicket_;
  GameLog::Log(">>>>>match begin given up; a late reply will be dropped");
}

// The id is compared when the reply arrives, so an answer for an earlier game cannot touch the
// current one.
void APIManager::GuardGame(APIRequest& request, int gameId) {
  request.SetReplyGuard([this, gameId] { return playerData.CurrentGameID() == gameId; });
}

void APIManager::GuardMatchStep(APIRequest& request, int gameId) {
  // Captured by value at sending time. If it is 4 here and the game's begin is confirmed
  // meanwhile, the counter is 5 and this reply is dropped, although the game id is still the same.
  const int progress = matchProgress_;
  request.SetReplyGuard(
      [this, gameId, progress] { return playerData.CurrentGameID() == gameId && matchProgress_ == progress; });
}

APIManager::RequestPtr APIManager::RequestGetMatchResult() {
  auto r = CreateRequest("game/match/end", "post");
  const int gameId = playerData.CurrentGameID();
  r->AddParam("game_id", gameId);
  // The rival of this matching: once the game has begun or ended, this reply is older news.
  GuardMatchStep(*r, gameId);
  // Does not raise the progress counter, so a game begin sent before this reply keeps a valid
  // guard.
  r->AddSuccessedHandler([this](const Json& data) {
    SetMatchFromData(data);
    game_state = GameState::MatchEnd;
    Post(NotificationExtansion::MSGT_MatchInfoResponce);
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostGiveUPGame(int gameid) {
  auto r = CreateRequest("game/give_up", "post");
  r->AddParam("game_id", gameid);
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostGameBegin() {
  int gameId = playerData.CurrentGameID();
  // Game id 1 is tracked as the tutorial and other ids as battles. Tracking happens on sending,
  // whatever the server answers.
  if (gameId == 1) {
    if (hooks().trackTutorialGameEnter) hooks().trackTutorialGameEnter();
  } else if (hooks().trackBattleEnter) {
    hooks().trackBattleEnter(gameId);
  }
  auto r = CreateRequest("game/begin", "post");
  r->AddParam("game_id", gameId);
  r->AddParam("game_params", playerData.CurrentGameParam().ToJson().dump());
  GuardMatchStep(*r, gameId);
  r->AddSuccessedHandler([this](const Json&) {
    ++matchProgress_;
    game_state = GameState::Init;
  });
  gameBeginInFlight_ = r;
  // A strong pointer in the request's own handler would make the request own itself and never be
  // freed.
  std::weak_ptr<APIRequest> self = r;
  r->AddSettledHandler([this, self] {
    // A newer begin may have taken the slot since; then it must stay, because PostGameEnd waits
    // for that one.
    if (gameBeginInFlight_.lock() == self.lock()) gameBeginInFlight_.reset();
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostGameEnd(int score, const std::string& jsonScoreParam) {
  return PostGameEnd(score, jsonScoreParam, "");
}

APIManager::RequestPtr APIManager::PostGameEnd(int score, const std::string& jsonScoreParam, const std::string& inputLog) {
  int gameId = playerData.CurrentGameID();
  if (gameId == 1) {
    if (hooks().trackTutorialGameComplete) hooks().trackTutorialGameComplete();
  } else if (hooks().trackBattleComplete) {
    hooks().trackBattleComplete(gameId);
  }
  auto r = CreateRequest("game/end", "post");
  r->AddParam("game_id", gameId);
  r->AddParam("score", score);
  r->AddParam("score_params", jsonScoreParam);
  // Left out entirely when empty, which is how the shorter overload sends it.
  if (!inputLog.empty()) r->AddParam("input_log", inputLog);
  // Uses the game id alone, without the progress counter: a confirmed begin raises the counter
  // while this request is waiting or on its way, and the stricter guard would then drop the final
  // result.
  GuardGame(*r, gameId);
  r->AddSuccessedHandler([this](const Json& data) {
    // From here on, late replies to the begin or to the match result request are stale.
    ++matchProgress_;
    SetMatchFromData(data);
    game_state = GameState::Init;
  });
  // Two requests in flight may reach the server in either order; the end waits for the begin.
  if (RequestPtr begin = gameBeginInFlight_.lock()) {
    // The handler keeps the unsent request alive. It runs however the begin is answered, so a
    // failed begin does not hold back the score.
    begin->AddSettledHandler([r] { r->Send(10); });
    return r;
  }
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::GetCurrentGameInfo() {
  auto r = CreateRequest("game/info", "get");
  r->AddParam("game_id", playerData.CurrentGameID());
  GuardGame(*r, playerData.CurrentGameID());
  // The record is refreshed without touching game_state or the progress counter.
  r->AddSuccessedHandler([this](const Json& data) { SetMatchFromData(data); });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostClaim(int game_id) {
  auto r = CreateRequest("game/claim", "post");
  r->AddParam("game_id", game_id);
  r->AddSuccessedHandler([this](const Json& data) {
    // The balance is optional in the reply; without it the local balances stay as they are.
    if (JsonTool::ContainsKey(data, "balance")) ApplyBalance(data["balance"]);
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::RequestPaypalDeposit(int amount) {
  auto r = CreateRequest("paypal/start", "get");
  r->AddParam("amount", amount);
  r->AddParam("debug", 0);
  r->AddParam("account_id", 10);
  r->AddSuccessedHandler([this](const Json& data) {
    // For PayPal the ClientSecret field holds the order id, which GetPaypalDepositStatus sends
    // back to the server.
    if (JsonTool::ContainsKey(data, "order_id")) depositBill.ClientSecret = JsonTool::GetString(data, "order_id", "");
  });
  r->Send(10);
  depositBill.state = BillState::Init;
  // Forgets the previous order, so a status request cannot ask about it while the new id is still
  // on its way.
  depositBill.ClientSecret.clear();
  GameLog::Log(">>>>>>>>>>>>>Paypal充值订单，开始<<<<<<<<<<<<<<<<<<");
  return r;
}

// Handles status replies for both PayPal and Stripe. Status 3 is taken as paid and any other value
// as a failed deposit; a reply without a status changes nothing.
void APIManager::OnDepositStatus(const Json& data) {
  if (!JsonTool::ContainsKey(data, "status")) return;
  if (JsonTool::GetInt(data, "status", 0) != 3) {
    if (hooks().depositFailed) hooks().depositFailed();
    return;
  }
  // Applied before the state check, so the balance is updated even when the bill is not waiting.
  if (JsonTool::ContainsKey(data, "balance")) ApplyBalance(data["balance"]);
  // Lets a waiting bill finish once: a repeated paid reply finds the state at Finish and does not
  // announce success again.
  if (depositBill.state != BillState::Server_Wait) return;
  depositBill.state = BillState::Finish;
  GameLog::Log(">>>>>>>>>>>>>充值订单，完成<<<<<<<<<<<<<<<<<<");
  if (hooks().closeDepositWaiting) hooks().closeDepositWaiting();
  if (hooks().closeDeposit) hooks().closeDeposit();
  if (hooks().depositSucceeded) hooks().depositSucceeded();
}

APIManager::RequestPtr APIManager::GetPaypalDepositStatus() {
  // Set before sending, because OnDepositStatus completes a bill only in this state.
  depositBill.state = BillState::Server_Wait;
  if (hooks().openDepositWaiting) hooks().openDepositWaiting();
  auto r = CreateRequest("paypal/status", "get");
  r->AddParam("order_id", depositBill.ClientSecret);
  r->AddSuccessedHandler([this](const Json& data) { OnDepositStatus(data); });
  r->AddFailedHandler([](int64_t, const std::string&) {
    if (hooks().depositFailed) hooks().depositFailed();
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostStripeCharge(int charge_id) {
  auto r = CreateRequest("stripe/charge", "post");
  r->AddParam("charge_id", charge_id);
  r->AddSuccessedHandler([this](const Json& data) {
    // A string is used as it is, null becomes empty, and other data is kept as its JSON text.
    std::string secret = data.is_string() ? data.get<std::string>() : (data.is_null() ? "" : data.dump());
    // Stored here as well as in the bill, because GetStripeCharge reads it from PlayerInfo.
    PlayerInfo::SetChargeClientSecret(secret);
    depositBill.ClientSecret = secret;
    depositBill.state = BillState::Init;
    GameLog::Log(">>>>>>>>>>>>>充值订单，开始<<<<<<<<<<<<<<<<<<");
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::GetStripeCharge() {
  auto r = CreateRequest("stripe/charge", "get");
  r->AddParam("client_secret", PlayerInfo::ChargeClientSecret());
  r->AddSuccessedHandler([this](const Json& data) { OnDepositStatus(data); });
  // A failed status request is reported through the same hook as an unpaid status.
  r->AddFailedHandler([](int64_t, const std::string&) {
    if (hooks().depositFailed) hooks().depositFailed();
  });
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::GetMessage() {
  auto r = CreateRequest("message/list", "get");
  // AppEnter ignores the returned request and relies on the server time that comes with a
  // successful reply.
  r->Send(5);
  return r;
}

APIManager::RequestPtr APIManager::MarkMessage(const std::string& offerwallMessageID) {
  auto r = CreateRequest("message/mark", "post");
  r->AddParam("message_id", offerwallMessageID);
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::StartPhoneVerify(const std::string& phone) {
  auto r = CreateRequest("cash/bind_phone/start", "post");
  r->AddParam("phone", phone);
  r->AddParam("type", "sms");
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::SubmitCash(int cash_id, const std::string& phone, const std::string& code,
                                              const std::string& address, int amount_cents) {
  auto r = CreateRequest("cash/apply/commit", "post");
  r->AddParam("cash_id", cash_id);
  r->AddParam("phone", phone);
  r->AddParam("code", code);
  r->AddParam("address", address);
  r->AddParam("amount_cents", amount_cents);
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::GetCashHistory() {
  auto r = CreateRequest("cash/history", "get");
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::VerifyEmail(const std::string& email) {
  auto r = CreateRequest("hyper/register", "post");
  r->AddParam("email", email);
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::ResendVerifyEmail() {
  auto r = CreateRequest("hyper/resend", "post");
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::VerifyAccount(const std::string& country, const std::string& province,
                                                 const std::string& city, const std::string& address_line1,
                                                 const std::string& address_line2, const std::string& postal_code,
                                                 const std::string& first_name, const std::string& last_name,
                                                 const std::string& birthday) {
  auto r = CreateRequest("hyper/commit/info", "post");
  r->AddParam("country", country);
  r->AddParam("province", province);
  r->AddParam("city", city);
  r->AddParam("address_line1", address_line1);
  r->AddParam("address_line2", address_line2);
  r->AddParam("postal_code", postal_code);
  r->AddParam("first_name", first_name);
  r->AddParam("last_name", last_name);
  r->AddParam("birthday", birthday);
  r->Send(10);
  return r;
}

APIManager::RequestPtr APIManager::PostAFOrganic() {
  auto r = CreateRequest("support/set_user_organic", "post");
  r->AddParam("is_organic", playerData.IsOrganicLimitRate() ? "1" : "0");
  // An unknown media source is sent as an empty string; the parameter itself is not left out.
  r->AddParam("organic_media_source", playerData.Media_source().value_or(""));
  r->Send(10);
  return r;
}

// Gives null for anything but an object, and ApplyBalance then changes nothing.
std::shared_ptr<BalanceData> APIManager::GetBalance(const Json& data) {
  if (!data.is_object()) return nullptr;
  return std::make_shared<BalanceData>(BalanceData::FromJson(data));
}

// The server's chips become the local gold. A reply of {"chips": 50} sets gold to 50 and leaves
// money as it was.
void APIManager::ApplyBalance(const Json& balance) {
  auto b = GetBalance(balance);
  if (!b) return;
  // A member the reply left out leaves that balance alone instead of zeroing it.
  if (balance.contains("chips")) GameData::SetGold(b->chips);
  if (balance.contains("money")) GameData::SetMoney(static_cast<float>(b->money));
}

}  // namespace bd
