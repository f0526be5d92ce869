/*
 * Carries HTTP exchanges from Send to their callbacks over two transports: PlainHttpTransfer for
 * http and a shared libcurl multi handle for https. Send files every exchange in transfers_, even
 * one that fails at once; Advance then moves them along and marks finished ones done. Only Poll
 * hands out replies, in a second pass after Advance, while SleepUntil uses Advance alone and
 * leaves done entries for the next Poll. A Transfer owns the buffers libcurl points into, so it
 * must stay at one address until Release has let go of its handle.
 */
#include "engine/http/HttpClient.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/http/CurlLibrary.h"
#include "engine/http/HttpUrl.h"
#include "engine/http/PlainHttpTransfer.h"
#include "engine/http/TransportPolicy.h"
#include "engine/http/TrustStore.h"

namespace bd::engine {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl aborts the transfer when the returned number differs from what it handed over, so the
// full byte count goes back.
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
  const CurlLibrary* curl = nullptr;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  bool attached = false;
  std::unique_ptr<PlainHttpTransfer> plain;
  bool done = false;
  HttpRequest request;
  HttpResponse response;
  Callback callback;
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  ~Transfer() { Release(); }

  // The easy handle leaves the multi handle before it is destroyed, and the header list goes after
  // it because libcurl uses the list without copying. The pointers are cleared, so the destructor
  // can run this again after Finish has.
  void Release() {
    if (easy) {
      if (attached) curl->multi_remove_handle(multi, easy);
      curl->easy_cleanup(easy);
    }
    easy = nullptr;
    attached = false;
    if (headerList) curl->slist_free_all(headerList);
    headerList = nullptr;
    plain.reset();
  }

  void FailNow(std::string why) {
    done = true;
    response.networkError = true;
    response.error = std::move(why);
  }
};

HttpClient::HttpClient() : pool_(std::make_unique<PlainHttpPool>()), trust_(std::make_unique<TrustStore>()) {}

HttpClient::~HttpClient() {
  // Each https transfer must detach from the multi handle before that is destroyed. A set multi_
  // means Get has succeeded before, so its result is not null here.
  CancelAll();
  if (multi_) CurlLibrary::Get()->multi_cleanup(static_cast<CURLM*>(multi_));
}

bool HttpClient::AddCaFile(const std::string& path, std::string& error) {
  if (!trust_->AddPemFile(path, error)) return false;
  trustAdded_ = true;
  return true;
}

HttpRequestId HttpClient::Send(HttpRequest request, Callback done) {
  auto t = std::make_unique<Transfer>();
  t->id = nextId_++;
  t->request = std::move(request);
  t->callback = std::move(done);
  ++started_;

  Transfer& x = *t;
  HttpRequestId id = x.id;
  // Stored before the first check, so a request refused below still has an entry for Poll to
  // deliver.
  transfers_.emplace(id, std::move(t));

  if (std::string refusal = TransportPolicy::PlainHttpRefusal(x.request.url); !refusal.empty()) {
    x.FailNow(std::move(refusal));
    return id;
  }
  std::optional<HttpUrl> url = HttpUrl::Parse(x.request.url);
  if (!url) {
    x.FailNow("not a web address: " + x.request.url);
  } else if (url->scheme == "https") {
    StartCurl(x);
  } else if (url->scheme == "http") {
    x.plain = std::make_unique<PlainHttpTransfer>(x.request, std::move(*url), *pool_);
    // Whatever the socket allows now; the rest, and the callback, from Poll.
    x.plain->Step();
  } else {
    x.FailNow("unsupported address scheme " + url->scheme + "; only http and https are fetched");
  }
  return id;
}

void HttpClient::StartCurl(Transfer& x) {
  std::string error;
  const CurlLibrary* curl = CurlLibrary::Get(&error);
  if (!curl) {
    x.FailNow(error);
    return;
  }
  if (!multi_) multi_ = curl->multi_init();
  x.curl = curl;
  x.multi = static_cast<CURLM*>(multi_);
  x.easy = multi_ ? curl->easy_init() : nullptr;
  if (!x.easy) {
    x.FailNow("HTTP client not available");
    return;
  }
  CURL* e = x.easy;
  auto set = curl->easy_setopt;
  set(e, CURLOPT_PRIVATE, &x);
  set(e, CURLOPT_URL, x.request.url.c_str());
  set(e, CURLOPT_NOSIGNAL, 1L);
  set(e, CURLOPT_ERRORBUFFER, x.errorBuffer);
  set(e, CURLOPT_WRITEFUNCTION, &WriteBody);
  set(e, CURLOPT_WRITEDATA, &x.response.body);
  // Only https here (plain http never goes through libcurl), no redirects, certificates checked.
  set(e, CURLOPT_PROTOCOLS_STR, "https");
  set(e, CURLOPT_FOLLOWLOCATION, 0L);
  set(e, CURLOPT_SSL_VERIFYPEER, 1L);
  set(e, CURLOPT_SSL_VERIFYHOST, 2L);
  set(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Every connection checks against the one trust store; libcurl then reads no bundle of its own.
  // Where this libcurl cannot hand the store over, it keeps its own defaults, but authorities
  // added to the store would be missing, so such a transfer fails instead.
  if (set(e, CURLOPT_SSL_CTX_FUNCTION, &InstallTrust) == CURLE_OK && set(e, CURLOPT_SSL_CTX_DATA, trust_.get()) == CURLE_OK) {
    set(e, CURLOPT_CAINFO, nullptr);
    set(e, CURLOPT_CAPATH, nullptr);
  } else if (trustAdded_) {
    x.FailNow("extra certificate authorities need libcurl built with OpenSSL");
    return;
  }
  // Seconds become whole milliseconds, rounded to the nearest: 0.0126 gives 12.6 + 0.5 = 13.1, cut
  // to 13. Zero or less sets no limit.
  if (x.request.timeoutSeconds > 0)
    set(e, CURLOPT_TIMEOUT_MS, static_cast<long>(x.request.timeoutSeconds * 1000.0 + 0.5));

  std::string method = Upper(x.request.method.empty() ? "GET" : x.request.method);
  if (method == "GET") {
    set(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    set(e, CURLOPT_NOBODY, 1L);
  } else {
    // CURLOPT_CUSTOMREQUEST changes just the method word. A PUT is thus set up as a POST with
    // "PUT" in its request line, and its body is read straight from x.request.body, which must
    // stay unchanged until the transfer ends.
    if (method != "POST") set(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    set(e, CURLOPT_POST, 1L);
    set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.request.body.size()));
    set(e, CURLOPT_POSTFIELDS, x.request.body.c_str());
  }

  // A waiting round trip for "100 Continue" only costs time against our own servers.
  x.headerList = curl->slist_append(x.headerList, "Expect:");
  bool hasType = false;
  for (const auto& [name, value] : x.request.headers) {
    // "Name;" is how curl sends a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    x.headerList = curl->slist_append(x.headerList, line.c_str());
    if (AsciiLower(name) == "content-type") hasType = true;
  }
  // libcurl gives a POST a form content type by itself; a header line with nothing after the colon
  // takes it out again.
  if (method == "POST" && !hasType) x.headerList = curl->slist_append(x.headerList, "Content-Type:");
  set(e, CURLOPT_HTTPHEADER, x.headerList);

  if (curl->multi_add_handle(x.multi, e) != CURLM_OK) x.FailNow("HTTP transfer could not be started");
  else x.attached = true;
}

// Turns libcurl's outcome into the response. The status and redirect address are read first,
// because the redirect string belongs to the easy handle that Release destroys. A transfer may
// fail after its status line came in: a time-out in the middle of a 200 body leaves status 200
// with networkError and timedOut set.
void HttpClient::Finish(Transfer& t, int curlCode) {
  const CurlLibrary& curl = *t.curl;
  long status = 0;
  curl.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = status;
  char* redirect = nullptr;
  if (curl.easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
    t.response.redirectUrl = redirect;
  if (curlCode != CURLE_OK) {
    t.response.networkError = true;
    t.response.timedOut = curlCode == CURLE_OPERATION_TIMEDOUT;
    t.response.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl.easy_strerror(static_cast<CURLcode>(curlCode)));
  } else if (status >= 400) {
    t.response.error = "HTTP error " + std::to_string(status);
  } else if (status == 0) {
    t.response.networkError = true;
    t.response.error = "no HTTP reply";
  }
  t.Release();
  t.done = true;
}

bool HttpClient::Advance() {
  bool running = false;
  for (auto& [id, t] : transfers_) {
    if (!t->plain || t->done) continue;
    if (t->plain->Step()) {
      t->response = t->plain->Response();
      t->plain.reset();
      t->done = true;
    } else {
      running = true;
    }
  }
  if (multi_) {
    const CurlLibrary& curl = *CurlLibrary::Get();
    auto* multi = static_cast<CURLM*>(multi_);
    int active = 0;
    curl.multi_perform(multi, &active);
    running = running || active > 0;
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      // The result is copied into the call because msg is no longer valid once Finish has removed
      // and destroyed the handle.
      if (t) Finish(*t, msg->data.result);
    }
  }
  return running;
}

void HttpClient::Poll() {
  if (polling_) return;
  polling_ = true;
  Advance();
  // Deliver after the transports are done with their lists: callbacks may send or cancel freely.
  std::vector<HttpRequestId> finished;
  for (auto& [id, t] : transfers_)
    if (t->done) finished.push_back(id);
  // Cleared before the callbacks, so one of them may call Poll again; entries that inner call
  // delivers are gone from the map, and the lookup below passes over them.
  polling_ = false;
  for (HttpRequestId id : finished) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;  // cancelled by an earlier callback
    // Taken out of the map first, so Pending no longer counts it and a Cancel of its own id inside
    // the callback finds nothing. The local pointer keeps the response alive until the callback
    // returns.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    if (t->callback) t->callback(t->response);
  }
}

void HttpClient::WaitForSockets(int timeoutMs) {
  std::vector<pollfd> fds;
  Clock::time_point deadline = Clock::time_point::max();
  for (auto& [id, t] : transfers_) {
    if (!t->plain || t->plain->Fd() < 0) continue;
    fds.push_back(pollfd{t->plain->Fd(), t->plain->Events(), 0});
    deadline = std::min(deadline, t->plain->Deadline());
  }
  if (deadline != Clock::time_point::max()) {
    // Rounded up, so 0.3 ms left waits 1 ms instead of spinning on zero. With timeoutMs 500, a
    // deadline 120 ms away gives 120 and one already past gives 0. The clamp needs timeoutMs to be
    // 0 or more.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, timeoutMs));
  }
  if (multi_) {
    std::vector<curl_waitfd> extra;
    // The plain sockets join libcurl's own wait, so a single call wakes for either transport.
    // libcurl has its own flag names for this, hence the translation.
    for (const pollfd& p : fds) extra.push_back(curl_waitfd{p.fd, static_cast<short>((p.events & POLLIN) ? CURL_WAIT_POLLIN : CURL_WAIT_POLLOUT), 0});
    int ready = 0;
    CurlLibrary::Get()->multi_poll(static_cast<CURLM*>(multi_), extra.data(), static_cast<unsigned>(extra.size()), timeoutMs, &ready);
  } else if (!fds.empty()) {
    ::poll(fds.data(), fds.size(), timeoutMs);
  } else if (timeoutMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  }
}

void HttpClient::Wait(int timeoutMs) {
  WaitForSockets(timeoutMs);
  Poll();
}

void HttpClient::SleepUntil(Clock::time_point until) {
  for (bool running = true; running && !transfers_.empty();) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    WaitForSockets(static_cast<int>(left));
    // Finished transfers stay in the map until Poll, so the map alone would keep this loop going;
    // once nothing is running, the rest is one plain sleep.
    running = Advance();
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
  // A moved-from map is valid but its content is unspecified, so it is emptied explicitly. The
  // transfers end with the local map, each through Release.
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
