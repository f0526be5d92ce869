/*
 * Signs and posts form requests to the analytics back end and logs what comes back. Setup copies
 * the address and keys from ConstantsTool and sends the first request, so it has to come before
 * the other operations. An operation refills the shared field list through BeginRequest and
 * AddForm; Build then signs it, copies it into a form and starts a task. The task waits for the
 * transfer, and Finish passes the text to the callback and reports failures. Because the form is a
 * copy, the next operation can reuse the list while a transfer is still running.
 */
#include "net/NetworkManager.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/http/HttpClient.h"
#include "game/GameTools.h"
#include "net/APIManager.h"
#include "net/ConstantsTool.h"
#include "net/JsonCheck.h"
#include "sdk/GameDeviceInfo.h"
#include "sdk/SdkServices.h"
#include "util/BoundedJson.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Shared by the waiting task and the HTTP callback, so whichever ends last still finds it in
// memory.
struct Exchange {
  bool done = false;
  engine::HttpResponse response;
};

}  // namespace

// Returns the live instance or creates one on an object that outlasts scene changes. Gives null
// when no engine exists, so callers must check.
NetworkManager* NetworkManager::EnsureInstance() {
  if (Instance && Instance->IsAlive()) return Instance;
  if (!engine::Engine::Exists()) return nullptr;
  auto& scenes = engine::Engine::Get().Scenes();
  engine::GameObject* o = scenes.ActiveScene()->CreateObject(kObjectName);
  scenes.DontDestroyOnLoad(o);
  o->AddComponent<NetworkManager>([](NetworkManager& m) { m._IsPersistent = true; });
  return Instance;
}

// The values are copied once: a later change in ConstantsTool has no effect here until Setup runs
// again, which also sends init_conf again.
void NetworkManager::Setup() {
  baseURL = ConstantsTool::GeneralBaseUrl();
  mVersion = ConstantsTool::GeneralVersion;
  app_key = ConstantsTool::GeneralAppKey();
  secret_key = ConstantsTool::GeneralSecretKey();
  if (!baseURL.empty() && baseURL.back() != '/') baseURL += '/';
  InitConf();
}

// --- building -------------------------------------------------------------------------------

void NetworkManager::AddForm(const std::string& key, const std::string& value) {
  // A repeated key overwrites its value in place, so a name appears once in both the signed text
  // and the form.
  for (auto& [k, v] : dic_forms)
    if (k == key) {
      v = value;
      return;
    }
  dic_forms.emplace_back(key, value);
}

// Must open every operation: it drops the fields and signature of the previous request, which
// would otherwise be signed and sent again. The timestamp and nonce are made anew for each
// request.
void NetworkManager::BeginRequest() {
  dic_forms.clear();
  signature.clear();
  AddForm("bundle_id", GameTool::GetBundleId());
  AddForm("timestamp", std::to_string(GameTool::GetTimestamp()));
  AddForm("nonce", GameTools::GetRandomString(6, 16));
}

// Encodes values for the signed text; the form itself carries them unencoded. Changing the set of
// plain characters changes the signature. "a b/c" becomes "a+b%2Fc", and "~" is escaped too.
std::string NetworkManager::UrlEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Bytes are taken as unsigned so that UTF-8 bytes above 127 give a valid index into the hex
  // digits: C3 A9 becomes "%C3%A9".
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '!' || c == '*' || c == '(' || c == ')';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Uses the fields in their current order, so CreateSignature sorts them first. The app key goes
// last, outside the sort and unencoded, as in "bundle_id=x&nonce=y&timestamp=1&app_key=K".
std::string NetworkManager::JoinedPairs() const {
  std::string joined;
  for (const auto& [k, v] : dic_forms) {
    joined += k;
    joined += '=';
    joined += UrlEncode(v);
    joined += '&';
  }
  joined += "app_key=" + app_key;
  return joined;
}

void NetworkManager::CreateSignature() {
  // Keys are ASCII names of lower-case letters and underscores, where byte order is the order
  // the back end sorts by.
  std::stable_sort(dic_forms.begin(), dic_forms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string joined = JoinedPairs();
  GameLog::Log("urlEncode之后的字符串：" + joined);
  // The whole text is lower-cased before hashing, including the values, the secret and the
  // escapes, so "%2F" is hashed as "%2f". Only the digest is put in capitals.
  std::string keyed = Lower(joined + secret_key);
  signature = Upper(GameTool::EncryptString(keyed));
  GameLog::Log("MD5加密并大写化之后的字符串：" + signature);
}

// The app key and signature are added to the copy only. In dic_forms they would become part of the
// text to be signed.
NetworkManager::Form NetworkManager::CreatWWWForm() const {
  Form form = dic_forms;
  form.emplace_back("app_key", app_key);
  form.emplace_back("signature", signature);
  return form;
}

// Without a base address the request is dropped with an error line and the callback never runs.
void NetworkManager::Build(const std::string& path, const char* logLine, ReplyCallback callback) {
  if (baseURL.empty()) {
    GameLog::Error(">>>>>analytics back-end address not set (general_base_url); " + path + " not sent");
    return;
  }
  // Has to come before the form is made, which copies the finished signature. It also leaves the
  // fields sorted, so the form goes out in the signed order.
  CreateSignature();
  Form form = CreatWWWForm();
  GameLog::Log(logLine);
  SendRequest(baseURL + path, std::move(callback), std::move(form));
}

// --- operations -----------------------------------------------------------------------------

void NetworkManager::InitConf() {
  BeginRequest();
  Build("api/init_conf", ">>>>>初始化，向请求通用后台关键数据", &OnInitConf);
}

void NetworkManager::SendLogin() {
  BeginRequest();
  AddForm("af_id", GameTool::GetAttributionId());
  AddForm("idfa", GameDeviceInfo::idfa);
  AddForm("version", mVersion);
  // Before the game server's login data is there, the field is left out altogether, and so is
  // missing from the signed text as well.
  if (APIManager::Instance && APIManager::Instance->playerData.loginData)
    AddForm("user_id", std::to_string(APIManager::Instance->playerData.loginData->user_id));
  Build("api/login", ">>>>>登录通用后台参数", &OnLogin);
}

void NetworkManager::PurchaseWorth(const std::string& roomID, const std::string& name, const std::string& type,
                                   const std::string& amount) {
  BeginRequest();
  AddForm("af_id", GameTool::GetAttributionId());
  AddForm("purchase_id", roomID);
  AddForm("purchase_name", name);
  AddForm("type", type);
  AddForm("revenue", amount);
  Build("api/purchase_worth", ">>>>>向通用后台发送内购数据", &OnPurchase);
}

void NetworkManager::SendGameEvent(const std::string& room_param) {
  BeginRequest();
  AddForm("af_id", GameTool::GetAttributionId());
  AddForm("content", room_param);
  Build("api/game_event", ">>>>>向通用后台发送内购数据", &OnPurchase);
}

// --- transfer -------------------------------------------------------------------------------

engine::HttpRequest NetworkManager::GetRequest(const std::string& url, const std::optional<Form>& form) {
  engine::HttpRequest r;
  r.url = url;
  r.timeoutSeconds = kTransferTimeout;
  if (form) {
    r.method = "POST";
    r.SetForm(*form);
  } else {
    r.method = "GET";
  }
  return r;
}

void NetworkManager::SendRequest(const std::string& url, ReplyCallback callback, std::optional<Form> form) {
  StartCoroutine(Request(url, GetRequest(url, form), std::move(callback)));
}

// The parameters are taken by value because the task goes on after SendRequest has returned, when
// references to its arguments would dangle.
engine::Task NetworkManager::Request(std::string url, engine::HttpRequest request, ReplyCallback callback) {
  auto exchange = std::make_shared<Exchange>();
  auto& http = engine::InstallHttp(engine::Engine::Get());
  engine::HttpRequestId id = http.Send(std::move(request), [exchange](const engine::HttpResponse& r) {
    // The reply is stored before the flag is set, since the waiting loop reads it as soon as the
    // flag is true.
    exchange->response = r;
    exchange->done = true;
  });
  // If this task is dropped (the manager went away), the exchange is stopped with it.
  struct CancelOnExit {
    std::shared_ptr<Exchange> exchange;
    engine::HttpRequestId id;
    ~CancelOnExit() {
      // After a normal end there is nothing left to cancel. The client is looked up again because
      // it may be gone by the time the task is destroyed.
      if (!exchange->done)
        if (auto* client = engine::HttpClient::Find()) client->Cancel(id);
    }
  } guard{exchange, id};
  // Polled each frame through a named awaiter: GCC 12 destroys temporaries of a co_await
  // expression twice, which breaks a condition that captures the exchange.
  while (!exchange->done) {
    auto nextFrame = engine::NextFrame();
    co_await nextFrame;
  }
  // Reached only when the transfer has ended; a task dropped earlier never runs its callback.
  Finish(url, exchange->response, callback);
}

// The callback, if set, runs once on each path: with the error text when the transfer failed,
// otherwise with the body, even if that is not JSON. It gets no status, so it cannot tell the
// cases apart except by the text. Only a JSON reply skips the report.
void NetworkManager::Finish(const std::string& url, const engine::HttpResponse& response,
                            const ReplyCallback& callback) {
  const std::string& text = response.body;
  std::string error = response.timedOut ? std::string(kTimeoutText) : response.error;
  std::string message;
  if (response.networkError || response.status == 0 || response.HttpError()) {
    // Filled in before the callback so that it never gets an empty error: a 500 reply without
    // error text arrives as "HTTP 500".
    if (error.empty()) error = "HTTP " + std::to_string(response.status);
    if (callback) callback(error);
    message = "网络请求出错了,检查网络连接情况: ";
  } else if (JsonCheck::IsJson(text)) {
    if (callback) callback(text);
    return;
  } else {
    if (callback) callback(text);
    message = "网络请求出错了,返回数据格式错误: ";
  }
  ReportNetworkError(url, text, message, error);
}

void NetworkManager::ReportNetworkError(const std::string& url, const std::string& text, const std::string& message,
                                        const std::string& parameter) {
  // A time-out is expected on a bad connection and not worth a report.
  if (text == kTimeoutText || parameter == kTimeoutText) return;
  SdkServices::CrashReporter().ReportHandledError(
      "Network Response Error",
      "地址: " + url + " 参数或错误: " + parameter + " 说明: " + message + " 服务器返回原始数据: " + text);
}

// --- replies --------------------------------------------------------------------------------

void NetworkManager::OnInitConf(const std::string& reply) {
  // This may also be the error text of a failed transfer. Plain error text does not pass IsJson,
  // so it is logged here without raising the alert below.
  GameLog::Log(">>>>>初始化通用后台返回: " + reply);
  // Parsed to see it is readable; the client uses none of it.
  if (JsonCheck::IsJson(reply) && BoundedJson::Parse(reply).is_discarded())
    GameLog::Alert(">>>>>init_conf reply is not readable JSON");
}

// Logs whatever Finish passes on, a reply or an error text; nothing is read from it.
void NetworkManager::OnLogin(const std::string& reply) { GameLog::Log(">>>>>登录通用后台返回: " + reply); }

void NetworkManager::OnPurchase(const std::string& reply) { GameLog::Log(">>>>>向通用后台发送内购数据的返回: " + reply); }

}  // namespace bd
