#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Handle.h"
#include "engine/http/HttpClient.h"
#include "engine/task/Task.h"
#include "engine/task/TaskScheduler.h"

namespace bd::engine {
class Component;
}

namespace bd {

// One exchange with the game server, from creation to its last callback: parameters, signing,
// the HTTP transfer with its retries, and the handler lists that the reply is dispatched to.
// Made only by APIManager::CreateRequest; owned by the manager's list while live.
class APIRequest : public std::enable_shared_from_this<APIRequest> {
 public:
  using Json = nlohmann::ordered_json;
  // (HTTP status, reply text or the transfer's error text, the request)
  using CompletionHandler = std::function<void(int64_t, const std::string&, APIRequest&)>;
  using SuccessedHandler = std::function<void(const Json&)>;
  using FailedHandler = std::function<void(int64_t, const std::string&)>;

  APIRequest(const std::string& path, std::string method, CompletionHandler handler);
  ~APIRequest();
  APIRequest(const APIRequest&) = delete;
  APIRequest& operator=(const APIRequest&) = delete;

  engine::HttpRequestId request = 0;  // the transfer of the current attempt, 0 when none
  std::string url;                    // absolute, without query
  std::string method;                 // "get" or "post"
  Json headers = Json::object();
  Json forms = Json::object();        // name -> text value, insertion order
  bool useAuth = true;
  CompletionHandler handler;
  int retryRemain = 3;
  std::vector<SuccessedHandler> successedHandler;
  std::vector<FailedHandler> failedHandler;
  engine::TaskId requestTask = 0;

  // Setters return the request so that calls chain.
  APIRequest& AddParam(const std::string& name, const std::string& value);
  APIRequest& AddParam(const std::string& name, int value);
  APIRequest& SetHeader(const std::string& name, const std::string& value);
  APIRequest& SetUseAuth(bool use);
  APIRequest& SetRetryTime(int retry);
  APIRequest& AddSuccessedHandler(SuccessedHandler h);
  APIRequest& AddFailedHandler(FailedHandler h);
  // Whether the reply is still wanted when it arrives: a reply sent for a match or game that is
  // no longer the current one is dropped whole, no handler of either list runs.
  APIRequest& SetReplyGuard(std::function<bool()> stillWanted);
  bool IsStale() const { return replyGuard_ && !replyGuard_(); }
  // Runs once the reply is in, whatever it says, before the other handlers and even when the
  // reply is no longer wanted: for requests that must wait until this one reached the server.
  APIRequest& AddSettledHandler(std::function<void()> h);
  void ExecSettledHandlers();

  // Call every handler of the list in order; an exception ends the loop and propagates.
  void ExecSuccessHandler(const Json& data);
  void ExecFailedHandler(int64_t code, const std::string& content);

  // Starts the transfer (whole-transfer time-out in seconds) as a task of the runner component.
  void Send(int timeout);
  // Stops the running transfer and drops the completion callback: nothing of this request runs
  // any more.
  void Clear();

  // The component whose task runs the transfers (the manager).
  void SetRunner(engine::Handle<engine::Component> runner) { runner_ = std::move(runner); }
  // Number of transfers this request has started.
  int Attempts() const { return attempts_; }

  // --- wire format, exposed for tests and benchmarks -------------------------------------------
  // The text that is hashed: sorted "name=value" pairs (never "signature") joined by "&", the
  // signing key right after the last value, and the token in front when `useAuth`.
  static std::string SignedText(const Json& forms, bool useAuth, const std::string& token, const std::string& key);
  // SHA-1 of the UTF-8 text as 40 lower-case hexadecimal digits.
  static std::string Sha1Signature(const std::string& str);
  // Signs with the stored token and the configured key, stores "signature" and returns the HTTP
  // request of one attempt (headers, method, address, body).
  engine::HttpRequest BuildHttpRequest(int timeout);
  // Same, with an explicit token and key (no stored state involved).
  engine::HttpRequest BuildHttpRequest(int timeout, const std::string& token, const std::string& key);

 private:
  void BuildHeader(engine::HttpRequest& http) const;
  void BuildParams(engine::HttpRequest& http, const std::string& token, const std::string& key);
  static engine::Task Request(std::shared_ptr<APIRequest> self, engine::HttpRequest http, int timeout);
  static bool IsFailured(const engine::HttpResponse& response);

  engine::Handle<engine::Component> runner_;
  std::function<bool()> replyGuard_;
  std::vector<std::function<void()>> settledHandler_;
  int attempts_ = 0;
  bool cleared_ = false;
};

}  // namespace bd
