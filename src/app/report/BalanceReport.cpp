/*
 * Runs many bot games in child processes and turns them into a report. It lists the bots, cuts
 * each one's seeds into jobs, and starts threads that claim jobs from an atomic counter, run the
 * game and parse its output lines. After all threads are joined, the games are sorted, rated and
 * written out as a page. A mutex guards the collected games; the player and job lists must not
 * change while the threads read them.
 */
#include "app/report/BalanceReport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/report/BalanceStats.h"
#include "app/report/ChildProcess.h"
#include "app/report/ReportPage.h"

namespace bd::report {
namespace {

constexpr float kSkills[] = {0.3f, 0.5f, 0.7f, 0.85f, 0.95f, 1.0f};
constexpr int kGamesPerJob = 40;

struct Job {
  int player = 0;
  int firstSeed = 0;
  int games = 0;
};

}  // namespace

int RunBalanceReport(const ReportSettings& settings) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The runs folder must exist before any job starts, as each child's error file is opened inside
  // it.
  fs::create_directories(fs::path(settings.dir) / "runs", ec);
  if (ec) {
    std::fprintf(stderr, "bladeduel: cannot create %s: %s\n", settings.dir.c_str(), ec.message().c_str());
    return 1;
  }
  const std::string self = settings.program.empty() ? SelfExecutable() : settings.program;

  std::vector<Player> players;
  // Players of one skill share a number and each quitter gets its own: six skills take 0 to 5, the
  // quitters 6 and 7.
  int group = 0;
  for (float skill : kSkills) {
    for (int i = 0; i < settings.playersPerSkill; ++i) {
      char label[48];
      std::snprintf(label, sizeof label, "skill %.2f #%d", static_cast<double>(skill), i + 1);
      players.push_back({label, skill, "honest", group});
    }
    ++group;
  }
  // Two ways of gaming the score: the lives and time parts stop at the last landing.
  players.push_back({"early quit", 1.0f, "early-quit", group++});
  players.push_back({"late quit", 1.0f, "late-quit", group++});

  std::vector<Job> jobs;
  // Jobs of one player start 40 seeds apart and the last may be shorter: 100 seeds from 1000 give
  // jobs at 1000, 1040 and 1080 with 40, 40 and 20 games.
  for (size_t p = 0; p < players.size(); ++p)
    for (int s = 0; s < settings.seedsPerPlayer; s += kGamesPerJob)
      jobs.push_back({static_cast<int>(p), settings.firstSeed + s, std::min(kGamesPerJob, settings.seedsPerPlayer - s)});

  const auto started = std::chrono::steady_clock::now();
  std::vector<GameRecord> games;
  std::mutex mutex;
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0}, done{0};
  const unsigned workers = settings.workers > 0 ? static_cast<unsigned>(settings.workers)
                                                : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      // The atomic increment gives each index to one thread only; a thread ends when its index is
      // past the last job.
      for (size_t j; (j = next++) < jobs.size();) {
        const Job& job = jobs[j];
        const Player& player = players[static_cast<size_t>(job.player)];
        const std::string runDir = (fs::path(settings.dir) / "runs" / ("job" + std::to_string(j))).string();
        // The bot seed depends on player and first seed, so bots on the same game seeds get
        // different ones: at seed 1000, player 0 gets 1001003 and player 1 gets 2001006.
        const std::vector<std::string> argv{self, "--headless", "--bot", "--mute", "--json", "--scene", "GameScene",
                                            "--games", std::to_string(job.games), "--seed", std::to_string(job.firstSeed),
                                            "--bot-skill", std::to_string(player.skill),
                                            "--bot-seed", std::to_string(1000003ull * (static_cast<uint64_t>(job.player) + 1) + static_cast<uint64_t>(job.firstSeed)),
                                            "--bot-plan", player.plan, "--data-dir", runDir};
        // Needs no lock: RunProgram calls back on this same thread.
        std::vector<GameRecord> mine;
        const int status = RunProgram(argv, runDir + ".err", [&](const std::string& line) {
          // With exceptions off, a line that is not JSON becomes a discarded value, which FromJson
          // turns down.
          const auto j = nlohmann::json::parse(line, nullptr, false);
          GameRecord r;
          if (GameRecord::FromJson(j, job.player, r)) mine.push_back(std::move(r));
        });
        // A clean exit with the wrong number of games also counts as failed, but the games that
        // did arrive are kept.
        if (status != 0 || static_cast<int>(mine.size()) != job.games) ++failed;
        std::lock_guard<std::mutex> lock(mutex);
        games.insert(games.end(), mine.begin(), mine.end());
        std::printf("report: %d of %zu runs played\n", ++done, jobs.size());
        std::fflush(stdout);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (failed > 0) std::fprintf(stderr, "bladeduel: %d runs ended early (see %s/runs/*.err)\n", failed.load(), settings.dir.c_str());
  // Children finish in any order: one order for the duels, whatever the machine.
  std::sort(games.begin(), games.end(),
            [](const GameRecord& a, const GameRecord& b) { return std::tie(a.seed, a.player) < std::tie(b.seed, b.player); });

  const BalanceStats stats = BalanceStats::Rate(players, games);
  std::string error;
  const bool written = WriteReportPage(settings.dir, players, games, stats, wall, error);
  if (!written) std::fprintf(stderr, "bladeduel: %s\n", error.c_str());
  std::printf("report: %zu games in %.0f s; %s\n", games.size(), wall,
              (fs::absolute(settings.dir) / "index.html").string().c_str());
  return written && failed == 0 ? 0 : 1;
}

}  // namespace bd::report
