#pragma once
#include <string>

namespace bd::report {

struct ReportSettings {
  std::string dir;            // where the page and its data go (created)
  int seedsPerPlayer = 400;   // every honest bot plays the same seeds, so duels compare like with like
  int firstSeed = 1000;
  int playersPerSkill = 2;
  int workers = 0;            // games run in child processes; 0: one per core
  std::string program;        // the game to run; empty: this executable
};

// Plays headless practice games with bots of several skills and a bot that lands one knife late
// and then throws into knives, rates the honest bots' duels on shared seeds, and writes the
// balancing report (see ReportPage). Prints progress and the page's path; returns the exit status.
int RunBalanceReport(const ReportSettings& settings);

}  // namespace bd::report
