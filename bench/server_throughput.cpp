// Signed requests per second and latency of the match flow against the in-process server over
// loopback: match begin, match result, game begin, game end, claim, per client, repeated; with
// 1, 8, 32, 128 and 1,024 clients against the house rival, 32 clients matched with each other
// (on a second server whose rooms wait for a real rival), and 32 clients beside 10,000 idle
// keep-alive connections held open from a child process (--idle_connections=N to change).
// Latencies are also printed per request type; "game/match/end" of matched players includes the
// wait for the rival, and their claim is asked again until the rival's game has ended.
//
// "2 cores" is measured two ways. The hard form pins the whole process, clients included:
//   taskset -c 0,1 bench_server_throughput
// The server-only form gives the server's threads two cores and the clients others:
//   bench_server_throughput --server_cpus=0,1 --client_cpus=2-7
// (threads keep the CPU set of the thread that made them, so the server is started under the
// first set and the client threads are made under the second).
// --db=postgresql://... runs the house-rival flow on that (empty) PostgreSQL database instead of
// an SQLite file, and --instances=N starts N servers on it, the clients spread over them in turn:
//   bench_server_throughput --db=postgresql:///bench?host=/tmp/pg --instances=4
//       --benchmark_filter='BM_MatchFlow/.*threads:(1|32)$'   (one command line)
// (the matched players' server keeps its own SQLite file). --db_connections=N sets each
// instance's writing connections there (server.db_connections); the conflicts the requests met
// (each run again or answered busy) are printed per request type, with each type's wait for a
// database lane and its time there. --replay_workers=N sets each instance's replay workers
// (replay.workers; 0: one per core). Where each game/end's replay went (waits for a worker,
// starts, the exchange and the worker's own time) is printed per run.
// --instance_cpus=0-1/2-3/4-5/6-7 gives instance i the i-th CPU list (in turn), as if each ran
// on a machine of its own; start the database under taskset on CPUs of its own to match.
// --transport=https serves and calls over TLS instead (a throwaway certificate, verified by the
// clients, one handshake per client and its connection reused after it).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/ReplayWorker.h"
#include "BenchCertificate.h"
#include "IdleHold.h"
#include "GameServer.h"
#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/JobTimes.h"
#include "pg/PgConnection.h"
#include "http/HttpLib.h"
#include "http/RequestSignature.h"
#include "util/FileLimit.h"
#include "util/SeededRandom.h"

namespace {

using Json = nlohmann::json;
constexpr const char* kKey = "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja";

std::vector<bd::server::GameServer*> gServers;  // rooms that give the house rival at once
std::string gDb;                                 // their database; empty: an SQLite file
int gInstances = 1;
int gDbConnections = 0;                          // 0: the config's
int gReplayWorkers = -1;                         // per instance; -1: the config's
bd::server::GameServer* gPairServer = nullptr;  // rooms that wait for a real rival
// --instance_cpus=0-1/2-3/...: the CPUs of each instance in turn, as if each had a machine.
std::vector<std::string> gInstanceCpus;
bd::bench::IdleHold gIdle;
int gWheelPrograms = 3;
int gWheelLayouts = 3;
int gIdleWanted = 10000;
int gIdleOpened = -1;
double gIdleRssKiB = 0;  // the process's resident memory growth while the idle ones opened
bd::bench::BenchCertificate gCert;
bool gHttps = false;
std::filesystem::path gDir;
std::mutex gLatencyMutex;
std::map<std::string, std::vector<double>> gLatencies;  // microseconds, per benchmark name
std::map<std::string, std::map<std::string, std::vector<double>>> gLatenciesByType;  // and request type
std::map<std::string, int64_t> gFailures;                // requests refused or failed, per name
std::map<std::string, double> gSeconds;                  // wall time of the runs, per benchmark name
std::map<std::string, double> gCpuSeconds;               // CPU time of the whole process in the runs
std::map<std::string, double> gClientCpuSeconds;         // CPU time of the client threads in the runs
std::map<std::string, double> gDbCpuSeconds;             // CPU time of the database threads in the runs
std::map<std::string, std::map<std::string, int64_t>> gConflicts;  // per name and request type
std::map<std::string, int64_t> gRoundTrips;  // to the database server, per benchmark name
std::map<std::string, bd::server::JobTimes> gDbTimes;  // the servers' database waits and runs, per name
std::map<std::string, bd::server::ReplayPool::Stats> gReplays;     // the servers' replays, per name

// The servers' replay figures so far, summed (the busy peak is the largest of any one server).
bd::server::ReplayPool::Stats ReplaysNow(const std::vector<bd::server::GameServer*>& servers) {
  bd::server::ReplayPool::Stats sum;
  for (const bd::server::GameServer* server : servers) {
    const bd::server::ReplayPool::Stats s = server->ReplayStats();
    sum.replays += s.replays;
    sum.failed += s.failed;
    sum.waited += s.waited;
    sum.waitMs += s.waitMs;
    sum.waitMaxMs = std::max(sum.waitMaxMs, s.waitMaxMs);
    sum.spawns += s.spawns;
    sum.spawnMs += s.spawnMs;
    sum.exchangeMs += s.exchangeMs;
    sum.exchangeMaxMs = std::max(sum.exchangeMaxMs, s.exchangeMaxMs);
    sum.workerWallMs += s.workerWallMs;
    sum.workerCpuMs += s.workerCpuMs;
    sum.busyPeak = std::max(sum.busyPeak, s.busyPeak);
  }
  return sum;
}

// Conflicts the servers' requests have met so far, per request type.
std::map<std::string, int64_t> ConflictsNow(const std::vector<bd::server::GameServer*>& servers) {
  std::map<std::string, int64_t> sum;
  for (const bd::server::GameServer* server : servers)
    for (const auto& [type, n] : server->Conflicts()) sum[type] += static_cast<int64_t>(n);
  return sum;
}

// Round trips the servers have made to the database server so far.
int64_t RoundTripsNow(const std::vector<bd::server::GameServer*>& servers) {
  int64_t sum = 0;
  for (const bd::server::GameServer* server : servers) sum += static_cast<int64_t>(server->DatabaseRoundTrips());
  return sum;
}

// User and system time of the whole process, server and clients.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of the servers' database threads ("bd-db"): the writers every request waits for.
double DbThreadCpuSeconds() {
  std::error_code ec;
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "bd-db") continue;
    std::ifstream stat(task.path() / "schedstat");
    double nanoseconds = 0;
    stat >> nanoseconds;
    seconds += nanoseconds / 1e9;
  }
  return seconds;
}

double ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6);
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

bd::server::GameServer* StartServer(const std::string& folder, int houseWaitSeconds, const std::string& db = "") {
  const std::filesystem::path dir = gDir / folder;
  std::filesystem::create_directories(dir);
  bd::server::ServerOptions o;
  o.dbPath = db.empty() ? (dir / "bench.db").string() : db;
  o.quiet = true;
  // Enough gold for every entry. The flow clients all come from the loopback address; the idle
  // holder's connections wait between requests for as long as the runs take.
  o.configOverrides = {{"house_rules", {{"wait_seconds", houseWaitSeconds}}},
                       {"grants", {{"new_guest_chips", 1000000000}}},
                       {"server", {{"max_connections_per_address", 2048}, {"keep_alive_seconds", 600}}}};
  if (gDbConnections > 0) o.configOverrides["server"]["db_connections"] = gDbConnections;
  if (gReplayWorkers >= 0) o.configOverrides["replay"]["workers"] = gReplayWorkers;
  if (gHttps) {
    if (gCert.certPath.empty() && !gCert.Make(gDir.string())) {
      std::fprintf(stderr, "cannot make the benchmark certificate\n");
      std::exit(1);
    }
    o.tlsCertPath = gCert.certPath;
    o.tlsKeyPath = gCert.keyPath;
  }
  // The wheels a match seed gives depend on how many there are.
  bd::server::ServerConfig config;
  std::string error;
  if (!config.Load(o.configPath, o.configOverrides, &error)) {
    std::fprintf(stderr, "config: %s\n", error.c_str());
    std::exit(1);
  }
  gWheelPrograms = config.wheelPrograms;
  gWheelLayouts = config.wheelLayouts;
  auto* server = new bd::server::GameServer();
  if (!server->Start(o)) {
    std::fprintf(stderr, "server failed: %s\n", server->LastError().c_str());
    std::exit(1);
  }
  return server;
}

void StartServers() {
  gDir = std::filesystem::temp_directory_path() / ("bd-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(gDir);
  std::filesystem::create_directories(gDir);
  // The house rival at once: no waiting in the flow. An instance given CPUs of its own keeps
  // them for every thread and replay worker it starts (they inherit the starting thread's set).
  cpu_set_t before;
  const bool own = !gInstanceCpus.empty() && sched_getaffinity(0, sizeof before, &before) == 0;
  for (int i = 0; i < gInstances; ++i) {
    if (own && !PinThisThread(gInstanceCpus[static_cast<size_t>(i) % gInstanceCpus.size()])) std::exit(1);
    gServers.push_back(StartServer(gDb.empty() ? "house" : "house-" + std::to_string(i), 0, gDb));
  }
  if (own) sched_setaffinity(0, sizeof before, &before);
  // A match stays open for a real rival for up to 3 s, the house after that (within the clients'
  // read time-out of 5 s).
  gPairServer = StartServer("paired", 3);
}

// Latencies in microseconds by request type.
struct Latencies {
  std::map<std::string, std::vector<double>> byType;
  size_t Count() const {
    size_t n = 0;
    for (const auto& [type, lat] : byType) n += lat.size();
    return n;
  }
  void Clear() { byType.clear(); }
};

// One signed client on one keep-alive connection.
// The names of the benchmark's players: a rival among them is real, any other the house.
std::mutex gPlayersMutex;
std::set<std::string> gPlayers;
bool IsPlayer(const std::string& name) {
  std::lock_guard<std::mutex> lock(gPlayersMutex);
  return gPlayers.count(name) != 0;
}

class FlowClient {
 public:
  static constexpr int kNotSettled = 2005;

  FlowClient(int port, std::string udid)
      : http_((gHttps ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port)), udid_(std::move(udid)) {
    if (gHttps) http_.set_ca_cert_path(gCert.certPath.c_str());
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
  }

  // The answer's data; null when the request failed or was refused (its code is then in lastCode).
  Json Call(const std::string& method, const std::string& path, std::vector<std::pair<std::string, std::string>> extra,
            Latencies& latencies, int quietCode = -1) {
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
    latencies.byType[path].push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    lastCode = -1;
    if (!r || r->status != 200) {
      std::fprintf(stderr, "%s: transfer failed (%d)\n", path.c_str(), r ? r->status : static_cast<int>(r.error()));
      return nullptr;
    }
    Json reply = Json::parse(r->body, nullptr, false);
    if (reply.is_object() && reply["code"].is_number_integer()) lastCode = reply["code"].get<int>();
    if (lastCode != 0) {
      if (lastCode != quietCode) std::fprintf(stderr, "%s: %s\n", path.c_str(), r->body.c_str());
      return nullptr;
    }
    return reply["data"];
  }

  bool Login(Latencies& lat) {
    Json data = Call("POST", "user/guest", {{"timezone", "Asian/Shanghai"}, {"language", "English"}, {"device_info", "{}"}}, lat);
    if (!data.is_object()) return false;
    token_ = data["authorization"];
    std::lock_guard<std::mutex> lock(gPlayersMutex);
    gPlayers.insert(data["name"].get<std::string>());
    return true;
  }

  // One whole match; returns the number of requests that failed. Against a real rival the match
  // settles only once both games have ended: a claim refused as "not settled yet" is asked again.
  int Flow(Latencies& lat, bool realRival) {
    int failures = 0;
    Json begun = Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}}, lat);
    if (!begun.is_object()) return 5;
    const std::string game = std::to_string(begun["info"]["mine"]["game_id"].get<int>());
    const int seed = begun["info"]["mine"]["seed"];
    const Json result = Call("POST", "game/match/end", {{"game_id", game}}, lat);
    failures += result.is_null();
    if (realRival && result.is_object() && result.contains("rival") && result["rival"].is_object() &&
        !IsPlayer(result["rival"].value("name", std::string())))
      ++houseRivals;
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
    for (;;) {
      const bool claimed = !Call("POST", "game/claim", {{"game_id", game}}, lat, kNotSettled).is_null();
      if (claimed || !realRival || lastCode != kNotSettled) {
        failures += !claimed;
        break;
      }
      ++claimsAgain;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return failures;
  }

  int lastCode = -1;
  int64_t claimsAgain = 0;  // claims refused as not settled yet
  int64_t houseRivals = 0;  // matched players' matches the house took over (no rival came in time)

 private:
  httplib::Client http_;
  std::string udid_;
  std::string token_;
  uint64_t counter_ = 0;
};

// The flow by each benchmark thread against one of `servers` (the threads spread over them in
// turn), named `name` in the summary.
void RunFlow(benchmark::State& state, const std::vector<bd::server::GameServer*>& servers, const std::string& name,
             bool realRival) {
  static std::atomic<int> nextDevice{0};
  const int device = nextDevice++;
  FlowClient client(servers[static_cast<size_t>(device) % servers.size()]->Port(),
                    "bench-device-" + std::to_string(device));
  Latencies latencies;
  if (!client.Login(latencies)) {
    state.SkipWithError("login failed");
    return;
  }
  latencies.Clear();
  int64_t failures = 0;
  double cpuBegan = 0;
  double dbCpuBegan = 0;
  double threadCpuBegan = 0;
  std::map<std::string, int64_t> conflictsBegan;
  int64_t roundTripsBegan = 0;
  bd::server::ReplayPool::Stats replaysBegan;
  std::chrono::steady_clock::time_point began;
  for (auto _ : state) {
    // Timing starts here, after every thread has logged in.
    if (began == std::chrono::steady_clock::time_point()) {
      began = std::chrono::steady_clock::now();
      cpuBegan = ProcessCpuSeconds();
      if (state.thread_index() == 0) {
        dbCpuBegan = DbThreadCpuSeconds();
        conflictsBegan = ConflictsNow(servers);
        roundTripsBegan = RoundTripsNow(servers);
        for (bd::server::GameServer* server : servers) server->DatabaseTimes()->Clear();
        replaysBegan = ReplaysNow(servers);
      }
      threadCpuBegan = ThreadCpuSeconds();
    }
    failures += client.Flow(latencies, realRival);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const double cpuSeconds = ProcessCpuSeconds() - cpuBegan;
  const double dbCpuSeconds = state.thread_index() == 0 ? DbThreadCpuSeconds() - dbCpuBegan : 0;
  const double clientCpuSeconds = ThreadCpuSeconds() - threadCpuBegan;
  std::vector<double> all;
  for (const auto& [type, lat] : latencies.byType) all.insert(all.end(), lat.begin(), lat.end());
  state.counters["req/s"] = benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kIsRate);
  state.counters["failed"] = static_cast<double>(failures);
  if (realRival) {
    state.counters["house_took_over"] = static_cast<double>(client.houseRivals);
    state.counters["claims_again"] = static_cast<double>(client.claimsAgain);
  }
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    state.counters["p99_ms"] = benchmark::Counter(all[all.size() * 99 / 100] / 1000.0, benchmark::Counter::kAvgThreads);
  }
  std::lock_guard<std::mutex> lock(gLatencyMutex);
  auto& merged = gLatencies[name];
  merged.insert(merged.end(), all.begin(), all.end());
  for (const auto& [type, lat] : latencies.byType) {
    auto& byType = gLatenciesByType[name][type];
    byType.insert(byType.end(), lat.begin(), lat.end());
  }
  gFailures[name] += failures;
  // The threads run side by side, so the run lasts as long as its longest thread.
  gClientCpuSeconds[name] += clientCpuSeconds;
  if (state.thread_index() == 0) {
    gSeconds[name] += seconds;
    gCpuSeconds[name] += cpuSeconds;
    gDbCpuSeconds[name] += dbCpuSeconds;
    for (const auto& [type, n] : ConflictsNow(servers)) gConflicts[name][type] += n - conflictsBegan[type];
    gRoundTrips[name] += RoundTripsNow(servers) - roundTripsBegan;
    for (bd::server::GameServer* server : servers) gDbTimes[name].AddFrom(*server->DatabaseTimes());
    const bd::server::ReplayPool::Stats now = ReplaysNow(servers);
    bd::server::ReplayPool::Stats& r = gReplays[name];
    r.replays += now.replays - replaysBegan.replays;
    r.failed += now.failed - replaysBegan.failed;
    r.waited += now.waited - replaysBegan.waited;
    r.waitMs += now.waitMs - replaysBegan.waitMs;
    r.waitMaxMs = std::max(r.waitMaxMs, now.waitMaxMs);
    r.spawns += now.spawns - replaysBegan.spawns;
    r.spawnMs += now.spawnMs - replaysBegan.spawnMs;
    r.exchangeMs += now.exchangeMs - replaysBegan.exchangeMs;
    r.exchangeMaxMs = std::max(r.exchangeMaxMs, now.exchangeMaxMs);
    r.workerWallMs += now.workerWallMs - replaysBegan.workerWallMs;
    r.workerCpuMs += now.workerCpuMs - replaysBegan.workerCpuMs;
    r.busyPeak = std::max(r.busyPeak, now.busyPeak);
  }
}

std::string Name(const benchmark::State& state, const std::string& what) {
  return std::to_string(state.threads()) + " client(s)" + what + (gHttps ? " over HTTPS" : "") +
         (gDb.empty() ? "" : ", PostgreSQL, " + std::to_string(gInstances) + " instance(s)");
}

void BM_MatchFlow(benchmark::State& state) { RunFlow(state, gServers, Name(state, ""), false); }

void BM_MatchedPlayers(benchmark::State& state) {
  RunFlow(state, {gPairServer}, Name(state, " matched with each other"), true);
}

// The idle connections are opened once, by the first thread of the first run, while the others
// wait at the start of the loop; they stay open until the end of the program.
void BM_MatchFlowBesideIdle(benchmark::State& state) {
  if (state.thread_index() == 0 && gIdleOpened < 0) {
    const double before = ResidentKiB();
    gIdleOpened = gIdle.Open(gServers.front()->Port(), gIdleWanted);
    gIdleRssKiB = ResidentKiB() - before;
  }
  RunFlow(state, {gServers.front()}, Name(state, " beside " + std::to_string(gIdleWanted) + " idle connections"), false);
}

BENCHMARK(BM_MatchFlow)->Threads(1)->Threads(8)->Threads(32)->Threads(128)->Threads(1024)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatchedPlayers)->Threads(32)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatchFlowBesideIdle)->Threads(32)->UseRealTime()->MinTime(3.0);

void PrintSummary(const std::string& name, std::vector<double>& lat) {
  std::sort(lat.begin(), lat.end());
  if (lat.empty()) return;
  const double seconds = gSeconds[name];
  const double count = static_cast<double>(lat.size());
  // CPU per request: the whole process, the server's share (the process less the client threads)
  // and the database thread's share of that.
  std::printf(
      "%s: %zu requests, %.0f req/s, p50 %.3f ms, p99 %.3f ms, max %.3f ms, %lld failed, CPU per request %.0f us "
      "(server %.0f us, database thread %.0f us)\n",
      name.c_str(), lat.size(), seconds > 0 ? count / seconds : 0.0, lat[lat.size() / 2] / 1000.0,
      lat[lat.size() * 99 / 100] / 1000.0, lat.back() / 1000.0, static_cast<long long>(gFailures[name]),
      gCpuSeconds[name] * 1e6 / count, (gCpuSeconds[name] - gClientCpuSeconds[name]) * 1e6 / count,
      gDbCpuSeconds[name] * 1e6 / count);
  if (gRoundTrips[name] > 0) {
    std::printf("    database round trips per request %.2f (every lane and reading connection)\n",
                static_cast<double>(gRoundTrips[name]) / count);
  }
  for (auto& [type, byType] : gLatenciesByType[name]) {
    std::sort(byType.begin(), byType.end());
    std::printf("    %-18s %7zu  p50 %.3f ms, p99 %.3f ms, max %.3f ms, %lld conflicts\n", type.c_str(),
                byType.size(), byType[byType.size() / 2] / 1000.0, byType[byType.size() * 99 / 100] / 1000.0,
                byType.back() / 1000.0, static_cast<long long>(gConflicts[name][type]));
  }
  // Where the server's side of it went: waiting for a database lane (or the batch before), then
  // the job there (every attempt, pauses and commit), as histograms 9% wide.
  for (const auto& [type, t] : gDbTimes[name].Summaries()) {
    if (t.jobs == 0) continue;
    std::printf("    %-18s database: queue p50 %.2f p99 %.2f mean %.2f ms, job p50 %.2f p99 %.2f mean %.2f ms, "
                "%.3f runs per job, %.2f round trips on its lane\n",
                type.c_str(), t.queueP50Us / 1000.0, t.queueP99Us / 1000.0, t.queueMeanUs / 1000.0, t.runP50Us / 1000.0,
                t.runP99Us / 1000.0, t.runMeanUs / 1000.0,
                static_cast<double>(t.attempts) / static_cast<double>(t.jobs),
                static_cast<double>(t.roundTrips) / static_cast<double>(t.jobs));
  }
  // Where the replays of game/end went, per replay (the maxima are the servers' whole lives').
  const bd::server::ReplayPool::Stats& r = gReplays[name];
  if (r.replays + r.failed > 0) {
    const double n = static_cast<double>(r.replays + r.failed);
    std::printf("    replays %lld (%lld failed): waited for a worker %lld times, %.3f ms each on average (max %.1f); "
                "%lld workers started, %.1f ms each; exchange %.3f ms (max %.1f), of it the worker's replay %.3f ms "
                "wall, %.3f ms CPU; at most %d workers busy at once\n",
                static_cast<long long>(r.replays), static_cast<long long>(r.failed), static_cast<long long>(r.waited),
                r.waited > 0 ? r.waitMs / static_cast<double>(r.waited) : 0.0, r.waitMaxMs,
                static_cast<long long>(r.spawns), r.spawns > 0 ? r.spawnMs / static_cast<double>(r.spawns) : 0.0,
                r.exchangeMs / n, r.exchangeMaxMs, r.workerWallMs / n, r.workerCpuMs / n, r.busyPeak);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The server replays each game in workers of this program.
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  // Every connection is a file, at both ends.
  const uint64_t files = bd::server::FileLimit::RaiseToHard();
  const std::string serverCpus = TakeFlag(&argc, argv, "server_cpus");
  const std::string clientCpus = TakeFlag(&argc, argv, "client_cpus");
  const std::string transport = TakeFlag(&argc, argv, "transport");
  const std::string idle = TakeFlag(&argc, argv, "idle_connections");
  if (!transport.empty() && transport != "http" && transport != "https") {
    std::fprintf(stderr, "--transport is http or https\n");
    return 1;
  }
  gHttps = transport == "https";
  gDb = TakeFlag(&argc, argv, "db");
  const std::string instances = TakeFlag(&argc, argv, "instances");
  if (!instances.empty()) gInstances = std::atoi(instances.c_str());
  const std::string replayWorkers = TakeFlag(&argc, argv, "replay_workers");
  if (!replayWorkers.empty()) gReplayWorkers = std::atoi(replayWorkers.c_str());
  const std::string connections = TakeFlag(&argc, argv, "db_connections");
  if (!connections.empty()) gDbConnections = std::atoi(connections.c_str());
  for (std::string cpus = TakeFlag(&argc, argv, "instance_cpus"); !cpus.empty();) {
    const size_t slash = cpus.find('/');
    gInstanceCpus.push_back(cpus.substr(0, slash));
    cpus = slash == std::string::npos ? "" : cpus.substr(slash + 1);
  }
  if (gDbConnections < 0 || gDbConnections > 64) {
    std::fprintf(stderr, "--db_connections is 1 to 64\n");
    return 1;
  }
  if (gInstances < 1 || gInstances > 16 || (gInstances > 1 && gDb.empty())) {
    std::fprintf(stderr, "--instances is 1 to 16, and above 1 needs a shared --db\n");
    return 1;
  }
  bd::server::Database::SetServerOpener(bd::server::PgOpener());
  if (!idle.empty()) gIdleWanted = std::atoi(idle.c_str());
  // Both ends of the idle connections, the flow clients and the server's own files.
  if (files < static_cast<uint64_t>(gIdleWanted) + 4096) {
    std::fprintf(stderr, "open-file limit %llu is too low for %d idle connections\n",
                 static_cast<unsigned long long>(files), gIdleWanted);
    return 1;
  }
  // Before any thread exists.
  if (!gIdle.Fork()) {
    std::perror("fork");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (!serverCpus.empty() && !PinThisThread(serverCpus)) return 1;
  StartServers();
  if (!gDb.empty()) {
    // What the figures were measured with, printed beside them.
    std::printf("PostgreSQL: %d instance(s), server.db_connections %s, replay.workers %s per instance, %u cores\n",
                gInstances, gDbConnections > 0 ? std::to_string(gDbConnections).c_str() : "as configured (4)",
                gReplayWorkers >= 0 ? std::to_string(gReplayWorkers).c_str() : "as configured (0: one per core)",
                std::thread::hardware_concurrency());
  }
  if (!clientCpus.empty() && !PinThisThread(clientCpus)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (auto& [name, lat] : gLatencies) PrintSummary(name, lat);
  if (gIdleOpened >= 0) {
    const int stillOpen = gIdle.Check();
    std::printf("idle connections: %d wanted, %d opened and answered, %d answered again at the end; "
                "server memory %.0f KiB more with them (%.2f KiB each)\n",
                gIdleWanted, gIdleOpened, stillOpen, gIdleRssKiB, gIdleOpened > 0 ? gIdleRssKiB / gIdleOpened : 0.0);
  }
  gIdle.End();
  for (bd::server::GameServer* server : gServers) {
    server->Stop();
    delete server;
  }
  gPairServer->Stop();
  delete gPairServer;
  std::filesystem::remove_all(gDir);
  benchmark::Shutdown();
  return 0;
}
