// The client as a player meets it, measured from outside the process and with the embedded
// server, as a player runs it: the time from starting the program to its first drawn frame
// (goal in a window: at most 50 ms), the time from starting it to the home scene (the loading
// bar alone takes 2 s), and the peak resident memory of a ten-match bot run, headless (goal: at
// most 20 MiB) and in a window (goal: at most 32 MiB). Windows are real ones: on the display in
// DISPLAY, or on an Xvfb started here when there is none.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string BinDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::filesystem::path FreshDir(const std::string& name) {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("bd_bench_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The high-water mark of the process's resident memory (kB), 0 when it cannot be read. Read from
// the running client: the rusage of a reaped child also counts what the forked copy of this
// process held before its exec, which with the in-process server can be more than the client.
long HighWaterKb(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char buf[256];
  long kb = 0;
  while (std::fgets(buf, sizeof buf, f))
    if (std::sscanf(buf, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// One client run: started, its milestone lines read until `stopAt` (or its end), then stopped.
struct Run {
  double secondsToMilestone = -1;  // from the fork to the line, -1 when it never came
  long peakRssKb = 0;              // of the whole run
  int status = -1;
  std::vector<nlohmann::json> events;
};

Run RunClient(std::vector<std::string> args, bool window, const std::string& stopEvent, const std::string& stopName,
              int limitSeconds) {
  Run r;
  const std::string binary = BinDir() + "/bladeduel";
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return r;
  if (window && !bd::bench::XDisplay::Ensure()) return r;
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[65536];
  const auto deadline = start + std::chrono::seconds(limitSeconds);
  long highWaterKb = 0;
  while (in && Clock::now() < deadline && std::fgets(line, sizeof line, in)) {
    highWaterKb = std::max(highWaterKb, HighWaterKb(pid));
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (!e.is_object()) continue;
    r.events.push_back(e);
    if (e.value("event", "") == stopEvent && (stopName.empty() || e.value("name", "") == stopName)) {
      r.secondsToMilestone = std::chrono::duration<double>(Clock::now() - start).count();
      if (stopEvent != "bot_done") kill(pid, SIGTERM);
      break;
    }
  }
  int status = 0;
  rusage usage{};
  // Whatever is left of a run that went past its time is ended.
  bool reaped = false;
  for (int i = 0; i < 200 && !reaped; ++i) {
    reaped = wait4(pid, &status, WNOHANG, &usage) == pid;
    if (!reaped) usleep(50000);
  }
  if (!reaped) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  }
  if (in) std::fclose(in);
  // The last line (bot_done) comes when the match is over, so the mark read then covers it.
  r.peakRssKb = highWaterKb > 0 ? highWaterKb : usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A returning player's start: the data folder (and the embedded server's database) made by an
// earlier run, so the figure is the start itself, not a first install.
void FirstFrame(benchmark::State& state, bool window) {
  std::vector<double> times;
  auto dir = FreshDir("first");
  RunClient({"--headless", "--json", "--data-dir", dir.string(), "--mute"}, false, "scene", "HomeScene", 60);
  for (auto _ : state) {
    std::vector<std::string> args{"--json", "--data-dir", dir.string(), "--mute"};
    // Headless, the frame is drawn offscreen (as for a screenshot), so that it is drawn at all.
    if (!window) args.insert(args.end(), {"--headless", "--screenshot", (dir / "first.png").string()});
    Run r = RunClient(args, window, "first_frame", "", 30);
    if (r.secondsToMilestone < 0) {
      state.SkipWithError("no first frame");
      break;
    }
    state.SetIterationTime(r.secondsToMilestone);
    times.push_back(r.secondsToMilestone);
  }
  std::filesystem::remove_all(dir);
  if (!times.empty()) {
    double worst = 0;
    for (double t : times) worst = std::max(worst, t);
    state.counters["worst_ms"] = worst * 1000;
  }
}
void BM_FirstFrameHeadless(benchmark::State& state) { FirstFrame(state, false); }
void BM_FirstFrameWindow(benchmark::State& state) { FirstFrame(state, true); }

// With the embedded server, as at a player's first start; the goal is 2 s + at most 0.1 s.
void BM_StartToHomeScene(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    auto dir = FreshDir("home");
    Run r = RunClient({"--headless", "--json", "--data-dir", dir.string()}, false, "scene", "HomeScene", 60);
    if (r.secondsToMilestone < 0) {
      state.SkipWithError("the home scene never loaded");
      break;
    }
    state.SetIterationTime(r.secondsToMilestone);
    worst = std::max(worst, r.secondsToMilestone);
    std::filesystem::remove_all(dir);
  }
  state.counters["worst_over_bar_ms"] = (worst - 2.0) * 1000;
}

// The whole process, embedded server included, over ten bot matches in a row.
void MatchMemory(benchmark::State& state, bool window) {
  for (auto _ : state) {
    auto dir = FreshDir("match");
    std::vector<std::string> args{"--bot", "--json", "--data-dir", dir.string(), "--room", "2", "--matches", "10",
                                  "--time-scale", "4", "--mute"};
    if (!window) args.push_back("--headless");
    Run r = RunClient(args, window, "bot_done", "", 900);
    if (r.secondsToMilestone < 0 || r.status != 0) {
      state.SkipWithError("the match did not finish");
      break;
    }
    state.SetIterationTime(r.secondsToMilestone);
    state.counters["peak_rss_MB"] = static_cast<double>(r.peakRssKb) / 1024.0;
    std::filesystem::remove_all(dir);
  }
}
void BM_TenMatchPeakMemoryHeadless(benchmark::State& state) { MatchMemory(state, false); }
void BM_TenMatchPeakMemoryWindow(benchmark::State& state) { MatchMemory(state, true); }

}  // namespace

BENCHMARK(BM_FirstFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstFrameWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartToHomeScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenMatchPeakMemoryHeadless)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TenMatchPeakMemoryWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
