// Signed requests per second and latency of the match flow against the in-process server over
// loopback: match begin, match result, game begin, game end, claim, per client, repeated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServer.h"
#include "http/HttpLib.h"
#include "http/RequestSignature.h"
#include "util/SeededRandom.h"

namespace {

using Json = nlohmann::json;
constexpr const char* kKey = "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja";

bd::server::GameServer* gServer = nullptr;
std::filesystem::path gDir;
std::mutex gLatencyMutex;
std::map<std::string, std::vector<double>> gLatencies;  // microseconds, per benchmark name

void StartServer() {
  gDir = std::filesystem::temp_directory_path() / ("bd-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(gDir);
  std::filesystem::create_directories(gDir);
  bd::server::ServerOptions o;
  o.dbPath = (gDir / "bench.db").string();
  o.quiet = true;
  // House rival at once (no waiting in the flow) and enough gold for every entry.
  o.configOverrides = {{"house_rules", {{"wait_seconds", 0}}}, {"grants", {{"new_guest_chips", 1000000000}}}};
  gServer = new bd::server::GameServer();
  if (!gServer->Start(o)) {
    std::fprintf(stderr, "server failed: %s\n", gServer->LastError().c_str());
    std::exit(1);
  }
}

// One signed client on one keep-alive connection.
class FlowClient {
 public:
  FlowClient(int port, std::string udid) : http_("127.0.0.1", port), udid_(std::move(udid)) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
  }

  Json Call(const std::string& method, const std::string& path, std::vector<std::pair<std::string, std::string>> extra,
            std::vector<double>& latencies) {
    std::map<std::string, std::string> params = {{"udid", udid_},
                                                 {"bundle_id", "com.bladeduel.game"},
                                                 {"version", "1"},
                                                 {"timestamp", std::to_string(std::time(nullptr))},
                                                 {"n", std::to_string(++counter_)}};
    for (auto& [k, v] : extra) params[k] = v;
    const std::string sig = bd::server::RequestSignature::Sign(params, token_, kKey);
    httplib::Headers headers;
    if (!token_.empty()) headers.emplace("authorization", token_);
    const auto start = std::chrono::steady_clock::now();
    auto send = [&]() -> httplib::Result {
      if (method == "GET") {
        std::string target = "/api/" + path + "?";
        for (const auto& [k, v] : params) target += k + "=" + httplib::detail::encode_query_param(v) + "&";
        target += "signature=" + sig;
        return http_.Get(target.c_str(), headers);
      }
      Json body = params;
      body["signature"] = sig;
      return http_.Post(("/api/" + path).c_str(), headers, body.dump(), "application/json");
    };
    httplib::Result r = send();
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!r || r->status != 200) {
      std::fprintf(stderr, "%s: transfer failed (%d)\n", path.c_str(), r ? r->status : static_cast<int>(r.error()));
      return nullptr;
    }
    Json reply = Json::parse(r->body, nullptr, false);
    if (!reply.is_object() || reply["code"] != 0) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), r->body.c_str());
      return nullptr;
    }
    return reply["data"];
  }

  bool Login(std::vector<double>& lat) {
    Json data = Call("POST", "user/guest", {{"timezone", "Asian/Shanghai"}, {"language", "English"}, {"device_info", "{}"}}, lat);
    if (!data.is_object()) return false;
    token_ = data["authorization"];
    return true;
  }

  // One whole match; returns the number of requests that failed.
  int Flow(std::vector<double>& lat) {
    int failures = 0;
    Json begun = Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}}, lat);
    if (!begun.is_object()) return 5;
    const std::string game = std::to_string(begun["info"]["mine"]["game_id"].get<int>());
    const int seed = begun["info"]["mine"]["seed"];
    failures += Call("POST", "game/match/end", {{"game_id", game}}, lat).is_null();
    const std::string params = "{\"levelHardConfig\":" + std::to_string(bd::SeededDraw(0, 3, seed)) +
                               ",\"levelKnifeConfig\":" + std::to_string(bd::SeededDraw(0, 3, seed)) + "}";
    failures += Call("POST", "game/begin", {{"game_id", game}, {"game_params", params}}, lat).is_null();
    failures += Call("POST", "game/end",
                     {{"game_id", game}, {"score", "189"},
                      {"score_params", R"({"knifeScore":120,"timeScore":35,"liveScore":20,"comboScore":14})"}},
                     lat)
                    .is_null();
    failures += Call("POST", "game/claim", {{"game_id", game}}, lat).is_null();
    return failures;
  }

 private:
  httplib::Client http_;
  std::string udid_;
  std::string token_;
  uint64_t counter_ = 0;
};

void BM_MatchFlow(benchmark::State& state) {
  static std::atomic<int> nextDevice{0};
  FlowClient client(gServer->Port(), "bench-device-" + std::to_string(nextDevice++));
  std::vector<double> latencies;
  latencies.reserve(1 << 16);
  if (!client.Login(latencies)) {
    state.SkipWithError("login failed");
    return;
  }
  latencies.clear();
  int64_t failures = 0;
  for (auto _ : state) failures += client.Flow(latencies);
  const double requests = static_cast<double>(latencies.size());
  state.counters["req/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  state.counters["failed"] = static_cast<double>(failures);
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p99_ms"] = benchmark::Counter(latencies[latencies.size() * 99 / 100] / 1000.0, benchmark::Counter::kAvgThreads);
  }
  std::lock_guard<std::mutex> lock(gLatencyMutex);
  auto& all = gLatencies[std::to_string(state.threads()) + " client(s)"];
  all.insert(all.end(), latencies.begin(), latencies.end());
}
BENCHMARK(BM_MatchFlow)->Threads(1)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatchFlow)->Threads(32)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartServer();
  benchmark::RunSpecifiedBenchmarks();
  for (auto& [name, lat] : gLatencies) {
    std::sort(lat.begin(), lat.end());
    if (lat.empty()) continue;
    std::printf("%s: %zu requests, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", name.c_str(), lat.size(),
                lat[lat.size() / 2] / 1000.0, lat[lat.size() * 99 / 100] / 1000.0, lat.back() / 1000.0);
  }
  gServer->Stop();
  delete gServer;
  std::filesystem::remove_all(gDir);
  benchmark::Shutdown();
  return 0;
}
