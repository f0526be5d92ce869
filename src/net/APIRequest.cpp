/*
 * Turns a set of named parameters into a signed HTTP request, sends it and hands the outcome to
 * one completion handler. Send builds the request afresh and starts the Request coroutine, which
 * waits for the transfer and then either calls Send again for a retry or calls the handler.
 * Success, failure and settled handlers are only stored here and run when the Exec methods are
 * called. `request` and `requestTask` track the running transfer and coroutine, so Clear and the
 * destructor know what is left to stop.
 */
#include "net/APIRequest.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Component.h"
#include "net/ConstantsTool.h"
#include "persistence/PlayerInfo.h"
#include "util/Digest.h"
#include "util/GameLog.h"

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Names to sign, ascending, "signature" left out. Placed one by one in insertion order before the
// first greater name; for our parameter names that is plain character order.
std::vector<std::string> SortedNames(const Json& forms) {
  std::vector<std::string> names;
  for (auto it = forms.begin(); it != forms.end(); ++it) {
    if (it.key() == "signature") continue;
    // With b, a, c coming in, the list goes b, then a b, then a b c. Equal names cannot occur,
    // since a JSON object's keys are unique.
    auto pos = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n > it.key(); });
    names.insert(pos, it.key());
  }
  return names;
}

// A string is used without the quotes that dump would add; other values use their JSON text, so
// the number 5 gives 5.
std::string ValueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// What a URI parser leaves alone in a query; everything else is percent-encoded so that the
// server decodes exactly the text that was signed ("+", "&", "=", "%" and "#" included).
bool QuerySafe(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case ':': case '@': case '/': case '?':
    case '!': case '$': case '\'': case '(': case ')': case '*': case ',': case ';':
      return true;
    default:
      return false;
  }
}

std::string QueryEscape(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (QuerySafe(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second: '+' is 0x2B, so it
      // becomes %2B. A multi-byte UTF-8 character is escaped byte by byte.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The stored login token; empty when there is none or no store is open.
std::string StoredToken() {
  try {
    return PlayerInfo::PlayerAuth();
  } catch (const std::exception& e) {
    GameLog::Error(std::string(">>>>>login token unreadable: ") + e.what());
    return {};
  }
}

}  // namespace

APIRequest::APIRequest(const std::string& path, std::string m, CompletionHandler h)
    : method(std::move(m)), handler(std::move(h)) {
  url = path.rfind("http", 0) == 0 ? path : ConstantsTool::ServerURL() + path;
}

APIRequest::~APIRequest() {
  if (request)
    if (auto* http = engine::HttpClient::Find()) http->Cancel(request);
}

APIRequest& APIRequest::AddParam(const std::string& name, const std::string& value) {
  forms[name] = value;  // an existing name keeps its place
  return *this;
}

// The number is stored as text, so a JSON body carries "5" and not 5.
APIRequest& APIRequest::AddParam(const std::string& name, int value) { return AddParam(name, std::to_string(value)); }

APIRequest& APIRequest::SetHeader(const std::string& name, const std::string& value) {
  headers[name] = value;
  return *this;
}

APIRequest& APIRequest::SetUseAuth(bool use) {
  useAuth = use;
  return *this;
}

// Counts the sends allowed after the first: with 2, a request that keeps failing goes out three
// times before its handler hears of it.
APIRequest& APIRequest::SetRetryTime(int retry) {
  retryRemain = retry;
  return *this;
}

APIRequest& APIRequest::AddSuccessedHandler(SuccessedHandler h) {
  if (h) successedHandler.push_back(std::move(h));
  return *this;
}

APIRequest& APIRequest::AddFailedHandler(FailedHandler h) {
  if (h) failedHandler.push_back(std::move(h));
  return *this;
}

APIRequest& APIRequest::SetReplyGuard(std::function<bool()> stillWanted) {
  replyGuard_ = std::move(stillWanted);
  return *this;
}

void APIRequest::ExecSuccessHandler(const Json& data) {
  // A handler may add handlers to this request: run over a copy of the list.
  auto list = successedHandler;
  for (auto& h : list) h(data);
}

APIRequest& APIRequest::AddSettledHandler(std::function<void()> h) {
  settledHandler_.push_back(std::move(h));
  return *this;
}

void APIRequest::ExecSettledHandlers() {
  // The list is emptied before anything runs, so each handler runs at most once, and one added by
  // a running handler waits for the next call.
  auto list = std::move(settledHandler_);
  settledHandler_.clear();
  for (auto& h : list) h();
}

void APIRequest::ExecFailedHandler(int64_t code, const std::string& content) {
  auto list = failedHandler;
  for (auto& h : list) h(code, content);
}

// The values go in unescaped. With token T, key K and the forms b=2, a=1, the result is
// "Ta=1&b=2K"; without useAuth the leading T is missing.
std::string APIRequest::SignedText(const Json& forms, bool useAuth, const std::string& token, const std::string& key) {
  std::string text;
  if (useAuth) text = token;
  bool first = true;
  for (const std::string& name : SortedNames(forms)) {
    if (!first) text += '&';
    first = false;
    text += name;
    text += '=';
    text += ValueText(forms[name]);
  }
  text += key;
  return text;
}

std::string APIRequest::Sha1Signature(const std::string& str) { return Digest::Sha1Hex(str); }

void APIRequest::BuildHeader(engine::HttpRequest& http) const {
  for (auto it = headers.begin(); it != headers.end(); ++it) http.SetHeader(it.key(), ValueText(it.value()));
}

void APIRequest::BuildParams(engine::HttpRequest& http, const std::string& token, const std::string& key) {
  // A retry finds the previous attempt's signature still in `forms`; SortedNames skips it, so it
  // is neither signed nor written twice into the query.
  std::vector<std::string> names = SortedNames(forms);
  std::string pairs;
  for (const std::string& name : names) {
    if (!pairs.empty()) pairs += '&';
    pairs += name + "=" + ValueText(forms[name]);
  }
  if (useAuth) http.SetHeader("authorization", token);
  std::string digest = Sha1Signature(SignedText(forms, useAuth, token, key));
  // Must follow the signing and precede the dump below, since the JSON body takes its signature
  // from `forms`.
  forms["signature"] = digest;

  http.method = method;
  if (Lower(method) == "get") {
    std::string query;
    for (const std::string& name : names) {
      if (!query.empty()) query += '&';
      query += QueryEscape(name) + "=" + QueryEscape(ValueText(forms[name]));
    }
    if (!query.empty()) query += '&';
    query += "signature=" + digest;
    http.url = url + "?" + query;
  } else {
    http.url = url;
    // By default dump throws on invalid UTF-8; the replace handler puts U+FFFD in place of the bad
    // bytes instead.
    http.SetJsonBody(forms.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

engine::HttpRequest APIRequest::BuildHttpRequest(int timeout, const std::string& token, const std::string& key) {
  engine::HttpRequest http;
  BuildHeader(http);
  BuildParams(http, token, key);
  http.timeoutSeconds = timeout;
  return http;
}

engine::HttpRequest APIRequest::BuildHttpRequest(int timeout) {
  // The token is read at every build, so a retry sent after a new login carries the new token.
  return BuildHttpRequest(timeout, useAuth ? StoredToken() : std::string(), ConstantsTool::AuthKey());
}

void APIRequest::Send(int timeout) {
  if (cleared_) return;
  engine::Component* runner = runner_.get();
  if (!runner) {
    GameLog::Error(">>>>>no request runner, request dropped: " + url);
    return;
  }
  engine::HttpRequest http = BuildHttpRequest(timeout);
  // The coroutine gets shared ownership, so the request outlives a caller that drops its pointer.
  // This requires the request to be held by a shared_ptr already.
  requestTask = runner->StartCoroutine(Request(shared_from_this(), std::move(http), timeout));
}

// Abandons the request: a later Send returns at once, and with the handler gone no reply is
// reported.
void APIRequest::Clear() {
  cleared_ = true;
  if (auto* runner = runner_.get(); runner && requestTask) runner->StopCoroutine(requestTask);
  requestTask = 0;
  if (request)
    if (auto* http = engine::HttpClient::Find()) http->Cancel(request);
  request = 0;
  handler = nullptr;
}

// An empty body counts as a failure even when the status reports success.
bool APIRequest::IsFailured(const engine::HttpResponse& r) {
  return r.HttpError() || r.networkError || r.status == 0 || r.body.empty();
}

engine::Task APIRequest::Request(std::shared_ptr<APIRequest> self, engine::HttpRequest http, int timeout) {
  struct Attempt {
    bool done = false;
    engine::HttpResponse response;
  };
  // Shared with the client's callback, which may outlast this coroutine's frame and must still
  // have somewhere to write.
  auto attempt = std::make_shared<Attempt>();

  GameLog::Log(">>>>>开始发出请求" + self->url);
  engine::HttpClient* client = engine::HttpClient::Find();
  ++self->attempts_;
  if (client) {
    self->request = client->Send(std::move(http), [attempt](const engine::HttpResponse& r) {
      attempt->done = true;
      attempt->response = r;
    });
  } else {
    // Without a client the attempt counts as finished at once, so it takes the same retry and
    // failure path as a network error.
    attempt->done = true;
    attempt->response.networkError = true;
    attempt->response.error = "no HTTP client installed";
  }
  // If the task is dropped while waiting (its runner went away, Clear), the transfer goes too.
  struct CancelIfUnfinished {
    std::shared_ptr<Attempt> attempt;
    engine::HttpRequestId id;
    ~CancelIfUnfinished() {
      if (!attempt->done && id)
        if (auto* http = engine::HttpClient::Find()) http->Cancel(id);
    }
  } guard{attempt, self->request};
  // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
  engine::WaitAwaiter transferDone = engine::WaitUntil([attempt] { return attempt->done; });
  co_await transferDone;
  // The transfer is over, so Clear and the destructor have nothing left to cancel.
  self->request = 0;
  // From here on this task is finishing: a Clear from inside a callback must not destroy it.
  self->requestTask = 0;

  const engine::HttpResponse& r = attempt->response;
  if (IsFailured(r)) {
    if (self->retryRemain >= 1) {
      GameLog::Log(">>>>>开始重试请求: " + self->url);
      --self->retryRemain;
      // Send signs again and starts a new coroutine, whose id goes into `requestTask`; that field
      // was zeroed earlier so that the new id is not overwritten. This one ends without calling
      // the handler, which hears only of the last attempt.
      self->Send(timeout);
      co_return;
    }
    // The transport's error text comes first; an HTTP error without one passes on the reply body,
    // so the server's own message is kept.
    if (self->handler) self->handler(r.status, r.error.empty() ? r.body : r.error, *self);
    co_return;
  }
  if (self->handler) self->handler(r.status, r.body, *self);
}

}  // namespace bd
