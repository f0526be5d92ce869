// Cost of one game-server request: building and signing it, one HTTP exchange on loopback with
// a reused connection, the whole client path (create, sign, send, reply envelope, handlers) to a
// fixed-reply server, and what a player waits for: a request to the reference game server (the
// one the client embeds) until its handler ran, with frames paced at 60 a second as the app
// runs them (a reply is only taken up by the next frame). The exchanges run against the game
// server's own HTTP layer, plain (argument 0) and over TLS with a verified throwaway certificate
// (argument 1). Run with --benchmark_repetitions=10 to read the medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <thread>

#include "GameServer.h"

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "BenchCertificate.h"
#include "http/HttpServer.h"
#include "http/TlsContext.h"
#include "net/APIManager.h"
#include "net/APIRequest.h"
#include "net/ConstantsTool.h"

using namespace bd;

namespace {

const char* kKey = "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja";
const char* kToken = "3f9a1c2e7b6d4a8f9e0c1b2a3d4e5f60";

// A keep-alive loopback server answering every request with a small success envelope; over TLS
// when asked, with a certificate the given client is told to trust.
class Loopback {
 public:
  Loopback(bool tls, engine::HttpClient* client) : tls_(tls) {
    if (tls) {
      dir_ = std::filesystem::temp_directory_path() / ("bd_bench_tls_" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir_);
      bench::BenchCertificate cert;
      std::string error;
      auto context = cert.Make(dir_.string()) ? server::TlsContext::Load(cert.certPath, cert.keyPath, error) : nullptr;
      if (!context || !client->AddCaFile(cert.certPath, error)) {
        std::fprintf(stderr, "TLS set-up failed: %s\n", error.c_str());
        std::exit(1);
      }
      server_.UseTls(context);
    }
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(100000);  // as the game server: one connection for the whole run
    auto reply = [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"code":0,"data":{"ok":1},"time":1767225600})", "application/json");
    };
    server_.Get(".*", reply);
    server_.Post(".*", reply);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Loopback() {
    server_.Shutdown();
    thread_.join();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string Base() const { return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + "/api/"; }

 private:
  bool tls_;
  std::filesystem::path dir_;
  server::HttpServer server_;
  std::thread thread_;
  int port_ = 0;
};

void FillCommon(APIRequest& r) {
  r.AddParam("udid", "d41d8cd98f00b204e9800998ecf8427e")
      .AddParam("bundle_id", "com.bladeduel.game")
      .AddParam("version", "1")
      .AddParam("timestamp", "1767225600");
}

void BM_BuildAndSignGet(benchmark::State& state) {
  ConstantsTool::Apply(nlohmann::ordered_json{{"server_url", "http://127.0.0.1:8080/api/"}});
  for (auto _ : state) {
    APIRequest r("game/history", "get", nullptr);
    FillCommon(r);
    r.AddParam("type", 1).AddParam("limit", 20);
    auto http = r.BuildHttpRequest(10, kToken, kKey);
    benchmark::DoNotOptimize(http.url.data());
  }
}
BENCHMARK(BM_BuildAndSignGet);

void BM_BuildAndSignPost(benchmark::State& state) {
  ConstantsTool::Apply(nlohmann::ordered_json{{"server_url", "http://127.0.0.1:8080/api/"}});
  for (auto _ : state) {
    APIRequest r("game/end", "post", nullptr);
    FillCommon(r);
    r.AddParam("game_id", 57).AddParam("score", 150).AddParam(
        "score_params", R"({"knifeScore":100,"timeScore":20,"liveScore":20,"comboScore":10})");
    auto http = r.BuildHttpRequest(10, kToken, kKey);
    benchmark::DoNotOptimize(http.body.data());
  }
}
BENCHMARK(BM_BuildAndSignPost);

// One HTTP exchange through the client, the connection kept between iterations.
void BM_HttpRoundTripLoopback(benchmark::State& state) {
  engine::HttpClient client;
  Loopback server(state.range(0) != 0, &client);
  engine::HttpRequest req;
  req.url = server.Base() + "message/list?x=1";
  req.timeoutSeconds = 5;
  for (auto _ : state) {
    bool done = false;
    client.Send(req, [&](const engine::HttpResponse&) { done = true; });
    while (!done) client.Wait(5);
  }
}
BENCHMARK(BM_HttpRoundTripLoopback)->Arg(0)->Arg(1)->UseRealTime();

// The whole client path: CreateRequest, common parameters, signing, the transfer task, the reply
// envelope and the success handlers. The frame loop runs back to back, waiting on the socket.
void BM_ApiRequestRoundTrip(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("bd_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    engine::PreferenceStore prefs((dir / "p.db").string());
    engine::SecureStorage secure((dir / "p.db").string(), (dir / "k").string());
    engine::PreferenceStore::SetCurrent(&prefs);
    engine::SecureStorage::SetCurrent(&secure);
    engine::Log::SetEcho(false);
    APIManager::hooks().udid = [] { return std::string("d41d8cd98f00b204e9800998ecf8427e"); };
    {
      engine::Engine eng;
      auto& http = engine::InstallHttp(eng);
      Loopback server(state.range(0) != 0, &http);
      ConstantsTool::Apply(nlohmann::ordered_json{{"server_url", server.Base()}, {"auth_key", kKey}});
      auto* m = eng.Scenes().ActiveScene()->CreateObject("APIManager")->AddComponent<APIManager>();
      eng.Step(1.0f / 60.0f);
      for (auto _ : state) {
        bool done = false;
        auto r = m->CreateRequest("game/history", "get");
        r->AddParam("type", 1).AddParam("limit", 20);
        r->AddSuccessedHandler([&](const nlohmann::ordered_json&) { done = true; });
        r->Send(10);
        while (!done) {
          if (http.Pending() > 0) http.Wait(5);
          eng.Step(1.0f / 60.0f);
        }
      }
    }
    APIManager::ResetHooks();
    engine::Log::SetEcho(true);
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ApiRequestRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

// The reference server on loopback (its database in a scratch folder), the client's own settings
// and signing, and the app's frame pacing: request to success handler as the player waits.
void BM_ApiRoundTripToReferenceServerAsPlayed(benchmark::State& state) {
  namespace fs = std::filesystem;
  using Clock = std::chrono::steady_clock;
  fs::path dir = fs::temp_directory_path() / ("bd_bench_ref_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    engine::Log::SetEcho(false);
    server::GameServer reference;
    server::ServerOptions options;
    options.dbPath = (dir / "server.db").string();
    options.quiet = true;
    if (!reference.Start(options)) {
      state.SkipWithError("the reference server did not start");
      return;
    }
    engine::PreferenceStore prefs((dir / "p.db").string());
    engine::SecureStorage secure((dir / "p.db").string(), (dir / "k").string());
    engine::PreferenceStore::SetCurrent(&prefs);
    engine::SecureStorage::SetCurrent(&secure);
    ConstantsTool::Load();
    ConstantsTool::SetServerURL(reference.ApiBaseUrl());
    APIManager::hooks().udid = [] { return std::string("d41d8cd98f00b204e9800998ecf8427e"); };
    {
      engine::Engine eng;
      auto& http = engine::InstallHttp(eng);
      auto* m = eng.Scenes().ActiveScene()->CreateObject("APIManager")->AddComponent<APIManager>();
      const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
      auto next = Clock::now();
      auto paced = [&] {
        next += frame;
        http.SleepUntil(next);  // as the app's frame loop sleeps
        eng.Step(1.0f / 60.0f);
      };
      paced();
      int64_t failures = 0;
      for (auto _ : state) {
        bool done = false;
        auto r = m->CreateRequest("upgrade/check", "get");
        r->SetUseAuth(false);
        r->AddSuccessedHandler([&](const nlohmann::ordered_json&) { done = true; });
        r->AddFailedHandler([&](int64_t, const std::string&) {
          done = true;
          ++failures;
        });
        // Sent from inside a frame's game code, as a button press would.
        auto t0 = Clock::now();
        r->Send(10);
        while (!done) paced();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
      }
      if (failures) state.SkipWithError("requests failed");
    }
    APIManager::ResetHooks();
    engine::Log::SetEcho(true);
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    reference.Stop();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ApiRoundTripToReferenceServerAsPlayed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
