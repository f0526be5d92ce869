// The match flow (match begin, match result, game begin, game end, claim, per client, repeated)
// against one or several in-process servers sharing one database: requests per second and
// latency per back end and instance count. bench_server_instances measures connections.
//
// "2 cores" is measured two ways. The hard form pins the whole process, clients included:
//   taskset -c 0,1 bench_server_instances
// The server-only form gives the server's threads two cores and the clients others:
//   bench_server_instances --server_cpus=0,1 --client_cpus=2-7
// (threads keep the CPU set of the thread that made them, so the server is started under the
// first set and the client threads are made under the second).
// --transport=https serves and calls over TLS instead (a throwaway certificate, verified by the
// clients, one handshake per client and its connection reused after it).
// --db=postgresql://... runs on that (empty) PostgreSQL database instead of an SQLite file, and
// --instances=N starts N servers on it, the clients spread over them in turn:
//   bench_server_instances --db=postgresql:///bench?host=/tmp/pg --instances=4
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/ReplayWorker.h"
#include "BenchCertificate.h"
#include "GameServer.h"
#include "config/ServerConfig.h"
#include "db/Database.h"
#include "pg/PgConnection.h"
#include "http/HttpLib.h"
#include "http/RequestSignature.h"
#include "util/SeededRandom.h"

namespace {

using Json = nlohmann::json;
constexpr const char* kKey = "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja";

std::vector<bd::server::GameServer*> gServers;
std::string gDb;  // empty: an SQLite file in gDir
int gInstances = 1;
int gWheelPrograms = 0;
int gWheelLayouts = 0;
bd::bench::BenchCertificate gCert;
bool gHttps = false;
std::filesystem::path gDir;
std::mutex gLatencyMutex;
std::map<std::string, std::vector<double>> gLatencies;  // microseconds, per benchmark name
std::map<std::string, double> gSeconds;                  // wall time of the runs, per benchmark name
std::map<std::string, double> gCpuSeconds;               // CPU time of the whole process in the runs
std::map<std::string, double> gClientCpuSeconds;         // CPU time of the client threads in the runs
std::map<std::string, double> gDbCpuSeconds;             // CPU time of the database thread in the runs

// User and system time of the whole process, server and clients.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of the server's database thread ("bd-db"), the one writer every request waits for.
double DbThreadCpuSeconds() {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "bd-db") continue;
    std::ifstream stat(task.path() / "schedstat");
    double nanoseconds = 0;
    stat >> nanoseconds;
    return nanoseconds / 1e9;
  }
  return 0;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// "0,1" or "2-7" or "0,4-6"; false on anything else.
bool ParseCpuList(const std::string& text, cpu_set_t* set) {
  CPU_ZERO(set);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(pos, end - pos);
    const size_t dash = part.find('-');
    try {
      const int first = std::stoi(part.substr(0, dash));
      const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
      if (first < 0 || last < first || last >= CPU_SETSIZE) return false;
      for (int c = first; c <= last; ++c) CPU_SET(c, set);
    } catch (const std::exception&) {
      return false;
    }
    pos = end + 1;
  }
  return CPU_COUNT(set) > 0;
}

bool PinThisThread(const std::string& cpus) {
  cpu_set_t set;
  if (!ParseCpuList(cpus, &set)) {
    std::fprintf(stderr, "bad CPU list '%s'\n", cpus.c_str());
    return false;
  }
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    std::perror("sched_setaffinity");
    return false;
  }
  return true;
}

// Takes "--name=value" out of argv (Google Benchmark refuses flags it does not know).
std::string TakeFlag(int* argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  std::string value;
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(prefix, 0) == 0) {
      value = arg.substr(prefix.size());
    } else {
      argv[out++] = argv[i];
    }
  }
  *argc = out;
  return value;
}

void StartServer() {
  gDir = std::filesystem::temp_directory_path() / ("bd-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(gDir);
  std::filesystem::create_directories(gDir);
  bd::server::ServerOptions o;
  o.dbPath = gDb.empty() ? (gDir / "bench.db").string() : gDb;
  o.quiet = true;
  // House rival at once (no waiting in the flow) and enough gold for every entry.
  // Every client comes from the loopback address.
  o.configOverrides = {{"house_rules", {{"wait_seconds", 0}}},
                       {"grants", {{"new_guest_chips", 1000000000}}},
                       {"server", {{"max_connections_per_address", 1024}}}};
  if (gHttps) {
    if (!gCert.Make(gDir.string())) {
      std::fprintf(stderr, "cannot make the benchmark certificate\n");
      std::exit(1);
    }
    o.tlsCertPath = gCert.certPath;
    o.tlsKeyPath = gCert.keyPath;
  }
  bd::server::ServerConfig config;
  std::string error;
  if (!config.Load(o.configPath, o.configOverrides, &error)) {
    std::fprintf(stderr, "config: %s\n", error.c_str());
    std::exit(1);
  }
  gWheelPrograms = config.wheelPrograms;
  gWheelLayouts = config.wheelLayouts;
  for (int i = 0; i < gInstances; ++i) {
    auto* server = new bd::server::GameServer();
    if (!server->Start(o)) {
      std::fprintf(stderr, "server failed: %s\n", server->LastError().c_str());
      std::exit(1);
    }
    gServers.push_back(server);
  }
}

// One signed client on one keep-alive connection.
class FlowClient {
 public:
  FlowClient(int port, std::string udid)
      : http_((gHttps ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port)), udid_(std::move(udid)) {
    if (gHttps) http_.set_ca_cert_path(gCert.certPath.c_str());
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
    // The wheel the seed gives under the server's own config (a wrong one is refused, and the
    // game after it never played).
    const std::string params = "{\"levelHardConfig\":" + std::to_string(bd::SeededDraw(0, gWheelPrograms, seed)) +
                               ",\"levelKnifeConfig\":" + std::to_string(bd::SeededDraw(0, gWheelLayouts, seed)) + "}";
    failures += Call("POST", "game/begin", {{"game_id", game}, {"game_params", params}}, lat).is_null();
    // A game in which no knife is thrown: the server replays its 90 s to a score of 0.
    failures += Call("POST", "game/end",
                     {{"game_id", game}, {"score", "0"},
                      {"score_params", R"({"knifeScore":0,"timeScore":0,"liveScore":0,"comboScore":0})"},
                      {"input_log", "v1;e=5400;t="}},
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
  const int device = nextDevice++;
  FlowClient client(gServers[static_cast<size_t>(device % gInstances)]->Port(), "bench-device-" + std::to_string(device));
  std::vector<double> latencies;
  latencies.reserve(1 << 16);
  if (!client.Login(latencies)) {
    state.SkipWithError("login failed");
    return;
  }
  latencies.clear();
  int64_t failures = 0;
  double cpuBegan = 0;
  double dbCpuBegan = 0;
  double threadCpuBegan = 0;
  std::chrono::steady_clock::time_point began;
  for (auto _ : state) {
    // Timing starts here, after every thread has logged in.
    if (began == std::chrono::steady_clock::time_point()) {
      began = std::chrono::steady_clock::now();
      cpuBegan = ProcessCpuSeconds();
      if (state.thread_index() == 0) dbCpuBegan = DbThreadCpuSeconds();
      threadCpuBegan = ThreadCpuSeconds();
    }
    failures += client.Flow(latencies);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const double cpuSeconds = ProcessCpuSeconds() - cpuBegan;
  const double dbCpuSeconds = state.thread_index() == 0 ? DbThreadCpuSeconds() - dbCpuBegan : 0;
  const double clientCpuSeconds = ThreadCpuSeconds() - threadCpuBegan;
  const double requests = static_cast<double>(latencies.size());
  state.counters["req/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  state.counters["failed"] = static_cast<double>(failures);
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p99_ms"] = benchmark::Counter(latencies[latencies.size() * 99 / 100] / 1000.0, benchmark::Counter::kAvgThreads);
  }
  std::lock_guard<std::mutex> lock(gLatencyMutex);
  const std::string name = std::to_string(state.threads()) + " client(s)" + (gHttps ? " over HTTPS" : "") +
                           (gDb.empty() ? ", SQLite" : ", PostgreSQL, " + std::to_string(gInstances) + " instance(s)");
  auto& all = gLatencies[name];
  all.insert(all.end(), latencies.begin(), latencies.end());
  // The threads run side by side, so the run lasts as long as its longest thread.
  gClientCpuSeconds[name] += clientCpuSeconds;
  if (state.thread_index() == 0) {
    gSeconds[name] += seconds;
    gCpuSeconds[name] += cpuSeconds;
    gDbCpuSeconds[name] += dbCpuSeconds;
  }
}
BENCHMARK(BM_MatchFlow)->Threads(1)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatchFlow)->Threads(32)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  // The server replays each game in workers of this program.
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  const std::string serverCpus = TakeFlag(&argc, argv, "server_cpus");
  const std::string clientCpus = TakeFlag(&argc, argv, "client_cpus");
  const std::string transport = TakeFlag(&argc, argv, "transport");
  if (!transport.empty() && transport != "http" && transport != "https") {
    std::fprintf(stderr, "--transport is http or https\n");
    return 1;
  }
  gHttps = transport == "https";
  gDb = TakeFlag(&argc, argv, "db");
  const std::string instances = TakeFlag(&argc, argv, "instances");
  if (!instances.empty()) gInstances = std::atoi(instances.c_str());
  if (gInstances < 1 || gInstances > 16 || (gInstances > 1 && gDb.empty())) {
    std::fprintf(stderr, "--instances is 1 to 16, and above 1 needs a shared --db\n");
    return 1;
  }
  bd::server::Database::SetServerOpener(bd::server::PgOpener());
  benchmark::Initialize(&argc, argv);
  if (!serverCpus.empty() && !PinThisThread(serverCpus)) return 1;
  StartServer();
  if (!clientCpus.empty() && !PinThisThread(clientCpus)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (auto& [name, lat] : gLatencies) {
    std::sort(lat.begin(), lat.end());
    if (lat.empty()) continue;
    const double seconds = gSeconds[name];
    const double count = static_cast<double>(lat.size());
    // CPU per request: the whole process, the server's share (the process less the client threads)
    // and the database thread's share of that.
    std::printf(
        "%s: %zu requests, %.0f req/s, p50 %.3f ms, p99 %.3f ms, max %.3f ms, CPU per request %.0f us "
        "(server %.0f us, database thread %.0f us)\n",
        name.c_str(), lat.size(), seconds > 0 ? count / seconds : 0.0, lat[lat.size() / 2] / 1000.0,
        lat[lat.size() * 99 / 100] / 1000.0, lat.back() / 1000.0, gCpuSeconds[name] * 1e6 / count,
        (gCpuSeconds[name] - gClientCpuSeconds[name]) * 1e6 / count, gDbCpuSeconds[name] * 1e6 / count);
  }
  for (bd::server::GameServer* server : gServers) {
    server->Stop();
    delete server;
  }
  std::filesystem::remove_all(gDir);
  benchmark::Shutdown();
  return 0;
}
