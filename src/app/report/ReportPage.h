#pragma once
#include <string>
#include <vector>

#include "app/report/BalanceStats.h"

namespace bd::report {

// Writes the report's folder: the plot data (*.dat), a gnuplot script and its SVG plots, and
// index.html with the plots and the tables behind the conclusions. Returns false with `error`
// when a file cannot be written or gnuplot fails (the page is written all the same).
bool WriteReportPage(const std::string& dir, const std::vector<Player>& players, const std::vector<GameRecord>& games,
                     const BalanceStats& stats, double wallSeconds, std::string& error);

}  // namespace bd::report
