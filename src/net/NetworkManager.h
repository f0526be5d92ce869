#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"
#include "engine/task/Task.h"
#include "ui/Singleton.h"

namespace bd {

// Client of the analytics back end: the app-configuration fetch at start, the login record,
// purchase and income records and game events, each a form post signed with an upper-case MD5
// over the URL-encoded, sorted, lower-cased parameters plus the secret. Replies are only logged;
// a failed exchange goes to the crash reporter. Nothing in the app waits for this service.
//
// The MD5-with-appended-secret form is what the back end speaks; a keyed HMAC would be the safer
// design if the back end ever changes. The secret is never sent, and the keyed text never logged.
class NetworkManager : public Singleton<NetworkManager> {
 public:
  using Form = std::vector<std::pair<std::string, std::string>>;
  using ReplyCallback = std::function<void(const std::string&)>;

  static constexpr const char* kNoAttributionId = "NONE_APPSFLYER_ID";
  static constexpr const char* kObjectName = "NetworkManager";
  // A stalled exchange is given up after this many seconds instead of being held for ever.
  static constexpr double kTransferTimeout = 60;
  static constexpr const char* kTimeoutText = "Request timeout";

  std::string baseURL = "http://analytics.invalid/";  // placeholder, replaced by Setup
  std::string mVersion = "1";
  std::string app_key;
  std::string secret_key;
  std::string signature;
  Form dic_forms;  // the parameters of the request being built

  // The live instance, made on a scene object of its own that survives scene loads when the
  // scenes hold none. It sends the configuration fetch when it starts (the next frame).
  static NetworkManager* EnsureInstance();

  void Start() override { Setup(); }
  // Base address, version and keys from the settings, then the configuration fetch.
  void Setup() override;

  void InitConf();
  void SendLogin();
  void PurchaseWorth(const std::string& roomID, const std::string& name, const std::string& type,
                     const std::string& amount);
  void SendGameEvent(const std::string& room_param);

  // Adds (or replaces, keeping its place) one parameter of the request being built.
  void AddForm(const std::string& key, const std::string& value);
  // Sorts dic_forms by key and computes `signature`.
  void CreateSignature();
  // The form fields: dic_forms in its sorted order with raw values, then app_key, then signature.
  Form CreatWWWForm() const;

  // A form makes the request a post, no form a get.
  void SendRequest(const std::string& url, ReplyCallback callback, std::optional<Form> form);
  static engine::HttpRequest GetRequest(const std::string& url, const std::optional<Form>& form);
  // Reports a failed exchange to the crash reporter, unless it only timed out.
  static void ReportNetworkError(const std::string& url, const std::string& text, const std::string& message,
                                 const std::string& parameter);

  // The signing encoder: letters, digits and "-_.!*()" stay, a space becomes "+", every other
  // byte of the UTF-8 text "%XX" with upper-case hexadecimal digits.
  static std::string UrlEncode(const std::string& text);
  // The pairs as signed before the secret: sorted key=encoded value, then app_key=<key>.
  std::string JoinedPairs() const;

  // Settles one finished exchange (the transfer task's steps after the wait).
  static void Finish(const std::string& url, const engine::HttpResponse& response, const ReplyCallback& callback);

 private:
  void BeginRequest();
  void Build(const std::string& path, const char* logLine, ReplyCallback callback);
  engine::Task Request(std::string url, engine::HttpRequest request, ReplyCallback callback);

  static void OnInitConf(const std::string& reply);
  static void OnLogin(const std::string& reply);
  static void OnPurchase(const std::string& reply);
};

}  // namespace bd
