#include "engine/http/HttpClient.h"

#include <thread>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/Engine.h"
#include "engine/http/TransportPolicy.h"
#include "engine/http/TrustStore.h"

namespace bd::engine {

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

void EnsureCurl() { static CurlGlobal global; }

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// libcurl's hook for a new connection's TLS context.
CURLcode InstallTrust(CURL*, void* sslCtx, void* trust) {
  return static_cast<TrustStore*>(trust)->InstallInto(sslCtx) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

struct HttpClient::Transfer {
  HttpRequestId id = 0;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  bool attached = false;
  bool done = false;
  HttpRequest request;
  HttpResponse response;
  Callback callback;
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  ~Transfer() { Release(); }

  void Release() {
    if (easy) {
      if (attached) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    easy = nullptr;
    attached = false;
    if (headerList) curl_slist_free_all(headerList);
    headerList = nullptr;
  }
};

HttpClient::HttpClient() : trust_(std::make_unique<TrustStore>()) {
  EnsureCurl();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  CancelAll();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

bool HttpClient::AddCaFile(const std::string& path, std::string& error) {
  if (!trust_->AddPemFile(path, error)) return false;
  trustAdded_ = true;
  return true;
}

HttpRequestId HttpClient::Send(HttpRequest request, Callback done) {
  auto t = std::make_unique<Transfer>();
  t->id = nextId_++;
  t->multi = static_cast<CURLM*>(multi_);
  t->request = std::move(request);
  t->callback = std::move(done);
  ++started_;

  Transfer& x = *t;
  HttpRequestId id = x.id;
  transfers_.emplace(id, std::move(t));

  if (std::string refusal = TransportPolicy::PlainHttpRefusal(x.request.url); !refusal.empty()) {
    x.done = true;
    x.response.networkError = true;
    x.response.error = std::move(refusal);
    return id;
  }
  x.easy = multi_ ? curl_easy_init() : nullptr;
  if (!x.easy) {
    x.done = true;
    x.response.networkError = true;
    x.response.error = "HTTP client not available";
    return id;
  }
  CURL* e = x.easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &x);
  curl_easy_setopt(e, CURLOPT_URL, x.request.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, x.errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &x.response.body);
  // Only web addresses, no redirects, and certificates checked for https.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Every connection checks against the one trust store; libcurl then reads no bundle of its own.
  // Where this libcurl cannot hand the store over, it keeps its own defaults, but authorities
  // added to the store would be missing, so such a transfer fails instead.
  if (curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &InstallTrust) == CURLE_OK &&
      curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, trust_.get()) == CURLE_OK) {
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  } else if (trustAdded_) {
    x.done = true;
    x.response.networkError = true;
    x.response.error = "extra certificate authorities need libcurl built with OpenSSL";
    return id;
  }
  if (x.request.timeoutSeconds > 0)
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(x.request.timeoutSeconds * 1000.0 + 0.5));

  std::string method = Upper(x.request.method.empty() ? "GET" : x.request.method);
  if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, x.request.body.c_str());
  }

  // A waiting round trip for "100 Continue" only costs time against our own servers.
  x.headerList = curl_slist_append(x.headerList, "Expect:");
  bool hasType = false;
  for (const auto& [name, value] : x.request.headers) {
    // "Name;" is how curl sends a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    x.headerList = curl_slist_append(x.headerList, line.c_str());
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "content-type") hasType = true;
  }
  if (method == "POST" && !hasType) x.headerList = curl_slist_append(x.headerList, "Content-Type:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, x.headerList);

  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    x.done = true;
    x.response.networkError = true;
    x.response.error = "HTTP transfer could not be started";
  } else {
    x.attached = true;
  }
  return id;
}

void HttpClient::Finish(Transfer& t, int curlCode) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = status;
  char* redirect = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
    t.response.redirectUrl = redirect;
  if (curlCode != CURLE_OK) {
    t.response.networkError = true;
    t.response.timedOut = curlCode == CURLE_OPERATION_TIMEDOUT;
    t.response.error = t.errorBuffer[0] ? std::string(t.errorBuffer)
                                         : std::string(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
  } else if (status >= 400) {
    t.response.error = "HTTP error " + std::to_string(status);
  } else if (status == 0) {
    t.response.networkError = true;
    t.response.error = "no HTTP reply";
  }
  t.Release();
  t.done = true;
}

void HttpClient::Poll() {
  if (polling_ || !multi_) return;
  polling_ = true;
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (t) Finish(*t, msg->data.result);
  }

  // Deliver after curl is done with its list: callbacks may send or cancel freely.
  std::vector<HttpRequestId> finished;
  for (auto& [id, t] : transfers_)
    if (t->done) finished.push_back(id);
  polling_ = false;
  for (HttpRequestId id : finished) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;  // cancelled by an earlier callback
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    if (t->callback) t->callback(t->response);
  }
}

void HttpClient::Wait(int timeoutMs) {
  if (!multi_) return;
  int fds = 0;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, &fds);
  Poll();
}

void HttpClient::SleepUntil(std::chrono::steady_clock::time_point until) {
  using Clock = std::chrono::steady_clock;
  auto* multi = static_cast<CURLM*>(multi_);
  for (int running = 1; multi && running > 0 && !transfers_.empty();) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    int fds = 0;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(left), &fds);
    curl_multi_perform(multi, &running);
  }
  std::this_thread::sleep_until(until);
}

void HttpClient::Cancel(HttpRequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  auto t = std::move(it->second);
  transfers_.erase(it);
  t->callback = nullptr;
}

void HttpClient::CancelAll() {
  auto all = std::move(transfers_);
  transfers_.clear();
  for (auto& [id, t] : all) t->callback = nullptr;
}

HttpClient* HttpClient::Find() { return Engine::Exists() ? Engine::Get().FindSystem<HttpClient>() : nullptr; }

HttpClient& InstallHttp(Engine& engine) {
  if (auto* existing = engine.FindSystem<HttpClient>()) return *existing;
  auto client = std::make_shared<HttpClient>();
  HttpClient& ref = *client;
  engine.AddSystem(std::move(client));
  return ref;
}

}  // namespace bd::engine
