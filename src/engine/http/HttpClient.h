#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

namespace bd::engine {

class Engine;
class TrustStore;
class PlainHttpPool;
using HttpRequestId = uint64_t;

// The process's HTTP client, driven by Poll() on the main thread at the start of every frame
// (before game code, so a reply read while the loop slept is handled in the frame that follows)
// and at its end. Plain http (this machine only, such as the embedded server) goes through our
// own HTTP/1.1 client on non-blocking sockets; https through one libcurl multi handle, opened
// the first time an https address is fetched. Both keep connections for reuse. Completions are
// delivered from Poll, never from Send, so a caller can finish setting up before any callback
// runs. No threads of ours, no locks. https certificates are always checked (chain and host
// name), against the system's authorities and any extra ones given; a plain http:// address of
// another machine is never fetched.
class HttpClient : public EngineSystem {
 public:
  using Callback = std::function<void(const HttpResponse&)>;

  HttpClient();
  ~HttpClient() override;  // cancels everything pending; no callback runs
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Adds the certificate authorities of a PEM file to the system's for every later connection
  // (a private deployment's own authority). False, with the reason in `error`, when the file
  // cannot be read or holds no certificate; the authorities in use then stay as they were.
  bool AddCaFile(const std::string& path, std::string& error);

  // Starts the exchange; returns its id (never 0). A request that cannot even be set up
  // (bad address, unsupported scheme, plain http:// to another machine) completes with a network
  // error on the next Poll, without a byte sent.
  HttpRequestId Send(HttpRequest request, Callback done);
  // Stops the exchange and drops its callback; unknown or finished ids are ignored.
  void Cancel(HttpRequestId id);
  void CancelAll();

  // Moves transfers along without blocking and delivers finished ones.
  void Poll();
  // Blocks up to `timeoutMs` for socket activity, then polls (benchmarks, tools).
  void Wait(int timeoutMs);
  // The frame loop's sleep: until `until`, moving transfers along whenever their sockets are
  // ready, so that a reply that comes in between frames is read then and handed over by the
  // next frame's Poll (which still delivers every completion) instead of one or two frames on.
  void SleepUntil(std::chrono::steady_clock::time_point until);

  size_t Pending() const { return transfers_.size(); }
  // Transfers started since creation (tests count attempts with it).
  uint64_t Started() const { return started_; }

  void PreUpdate(Scene&) override { Poll(); }
  void EndFrame() override { Poll(); }

  // The client installed in the running engine, or null.
  static HttpClient* Find();

 private:
  struct Transfer;
  void Finish(Transfer& t, int curlCode);
  void StartCurl(Transfer& t);
  // Moves every transfer along without blocking; true while any is still running.
  bool Advance();
  // Waits up to `timeoutMs` for a socket of any transfer (or a plain transfer's time-out).
  void WaitForSockets(int timeoutMs);

  void* multi_ = nullptr;  // CURLM*, made with the first https transfer
  std::unique_ptr<PlainHttpPool> pool_;
  // Outlives every transfer (transfers end before it in the destructor).
  std::unique_ptr<TrustStore> trust_;
  bool trustAdded_ = false;
  std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
  HttpRequestId nextId_ = 1;
  uint64_t started_ = 0;
  bool polling_ = false;
};

// Hooks one HttpClient into the engine's frame loop (once; a second call returns the first).
HttpClient& InstallHttp(Engine& engine);

}  // namespace bd::engine
