/*
 * Turns played games and ratings into data files, charts and an HTML page in one folder. The games
 * are first gathered into groups of players, and each data file then tabulates those groups, the
 * duels or the wheels. A gnuplot script is written next and run in the same folder, so the data
 * files have to be there before it, and the page shows the resulting SVGs by file name. A failed
 * step clears a common success flag and sets the error text, but the steps after it still run.
 */
#include "app/report/ReportPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "admin/Html.h"
#include "app/report/ChildProcess.h"

namespace bd::report {
namespace {

// In the column order of reasons.dat: its header text and the plot's column range 2 to 4 have to
// change together with this list.
const char* kReasons[] = {"boss", "time", "lives"};
constexpr int kScoreBin = 50;

struct Group {
  std::string label;
  bool honest = true;
  // Points into the caller's games, which must outlive the group and not be resized meanwhile.
  std::vector<const GameRecord*> games;
};

// Makes one group per distinct group number, in ascending order. The first player of a group names
// it, by skill for honest play and by the player's own label otherwise. A group without games is
// kept, so it still has its column in the data files.
std::vector<Group> Groups(const std::vector<Player>& players, const std::vector<GameRecord>& games) {
  std::map<int, Group> byId;
  for (const Player& p : players) {
    Group& g = byId[p.group];
    if (g.label.empty()) {
      char label[64];
      std::snprintf(label, sizeof label, "skill %.2f", static_cast<double>(p.skill));
      g.label = p.Honest() ? label : p.label;
    }
  }
  for (const GameRecord& r : games) byId[players.at(static_cast<size_t>(r.player)).group].games.push_back(&r);
  std::vector<Group> out;
  for (auto& [id, g] : byId) {
    g.honest = false;
    for (const Player& p : players)
      if (p.group == id) g.honest = p.Honest();
    out.push_back(std::move(g));
  }
  return out;
}

// Sorts its own copy. An even count gives the mean of the two middle values: 100, 200, 300 and 500
// give 250.
double Median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path);
  out << text;
  // A failed open leaves the stream in a failed state, so it is reported here too.
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Column headers of a gnuplot data file: quoted group labels.
std::string Header(const std::string& first, const std::vector<Group>& groups) {
  // The quotes keep a label with spaces, such as "skill 0.30", in one column; gnuplot reads these
  // names through columnheader.
  std::string h = "\"" + first + "\"";
  for (const Group& g : groups) h += " \"" + g.label + "\"";
  return h + "\n";
}

}  // namespace

bool WriteReportPage(const std::string& dirText, const std::vector<Player>& players, const std::vector<GameRecord>& games,
                     const BalanceStats& stats, double wallSeconds, std::string& error) {
  namespace fs = std::filesystem;
  // Absolute, because the gnuplot child changes into this folder before it opens its log by path.
  const fs::path dir = fs::absolute(dirText);
  const std::vector<Group> groups = Groups(players, games);
  // Combined with &=, which evaluates its right side even when ok is already false, so one failed
  // file does not stop the others. The error text is then that of the last failure.
  bool ok = true;

  // Score distribution per group, as a share of the group's games.
  int maxScore = 0;
  for (const GameRecord& g : games) maxScore = std::max(maxScore, g.score);
  std::ostringstream scores;
  scores << Header("score", groups);
  // Integer division picks the bin: a score of 130 falls in bin 2, which covers 100 to 149 and is
  // plotted at its middle, 125.
  for (int bin = 0; bin <= maxScore / kScoreBin; ++bin) {
    scores << bin * kScoreBin + kScoreBin / 2;
    for (const Group& g : groups) {
      const auto n = std::count_if(g.games.begin(), g.games.end(), [&](const GameRecord* r) { return r->score / kScoreBin == bin; });
      // Shares, not counts: with two players per skill an honest group has twice the games of a
      // quitter. An empty group gives 0.
      scores << ' ' << (g.games.empty() ? 0.0 : static_cast<double>(n) / static_cast<double>(g.games.size()));
    }
    scores << '\n';
  }
  ok &= WriteFile(dir / "scores.dat", scores.str(), error);

  // The four parts, mean per group.
  std::ostringstream parts;
  parts << "\"group\" \"knife\" \"time\" \"lives\" \"combo\"\n";
  for (const Group& g : groups) {
    double k = 0, t = 0, l = 0, c = 0;
    for (const GameRecord* r : g.games) k += r->knife, t += r->time, l += r->lives, c += r->combo;
    // At least 1, so a group without games gets means of 0 instead of dividing by zero.
    const double n = std::max<double>(1, static_cast<double>(g.games.size()));
    parts << '"' << g.label << "\" " << k / n << ' ' << t / n << ' ' << l / n << ' ' << c / n << '\n';
  }
  ok &= WriteFile(dir / "parts.dat", parts.str(), error);

  // End reasons and the stage reached, as shares per group.
  std::ostringstream reasons, stages;
  reasons << "\"group\" \"boss cleared\" \"clock ran out\" \"lives lost\"\n";
  stages << Header("stage", groups);
  for (const Group& g : groups) {
    reasons << '"' << g.label << '"';
    for (const char* reason : kReasons) {
      // A game with a reason outside the list is in no column but still in the divisor, so a row
      // can add up to less than 1.
      const auto n = std::count_if(g.games.begin(), g.games.end(), [&](const GameRecord* r) { return r->reason == reason; });
      reasons << ' ' << static_cast<double>(n) / std::max<double>(1, static_cast<double>(g.games.size()));
    }
    reasons << '\n';
  }
  for (int stage = 1; stage <= 5; ++stage) {
    stages << stage;
    for (const Group& g : groups) {
      const auto n = std::count_if(g.games.begin(), g.games.end(), [&](const GameRecord* r) { return r->stage == stage; });
      stages << ' ' << static_cast<double>(n) / std::max<double>(1, static_cast<double>(g.games.size()));
    }
    stages << '\n';
  }
  ok &= WriteFile(dir / "reasons.dat", reasons.str(), error);
  ok &= WriteFile(dir / "stages.dat", stages.str(), error);

  // Win rate of the first of a duel against the rating gap before it, in bins of 50 points.
  std::map<int, std::pair<double, int>> byGap;
  for (const Duel& d : stats.duels) {
    // floor, not a plain cast: a gap of -10 belongs to bin -1, plotted at -25, while a cast would
    // put everything from -49 to 49 in bin 0.
    auto& bin = byGap[static_cast<int>(std::floor(d.gap / 50.0))];
    bin.first += d.score;
    ++bin.second;
  }
  std::ostringstream winrate;
  winrate << "\"gap\" \"win rate\" \"duels\"\n";
  // Bins with fewer than five duels are left out, as one result would shift their rate by a
  // quarter or more. Bin 1 is plotted at a gap of 75.
  for (const auto& [bin, v] : byGap)
    if (v.second >= 5) winrate << bin * 50 + 25 << ' ' << v.first / v.second << ' ' << v.second << '\n';
  ok &= WriteFile(dir / "winrate.dat", winrate.str(), error);

  // Wheel variety per stage, over the games of every player that reached the stage.
  std::ostringstream wheels;
  wheels << "\"stage\" \"distinct wheels\" \"most common share %\"\n";
  std::vector<std::pair<size_t, double>> variety;
  for (size_t stage = 0; stage < 5; ++stage) {
    std::map<std::pair<int, int>, int> seen;
    // Each seed counts once per stage, through the first listed game that got there. The length
    // test comes before the insert, so a game that ended earlier does not use up its seed.
    std::set<int> seeds;
    for (const GameRecord& r : games)
      if (r.wheels.size() > stage && seeds.insert(r.seed).second) ++seen[r.wheels[stage]];
    int most = 0;
    for (const auto& [w, n] : seen) most = std::max(most, n);
    // The share is taken of the seeds that reached this stage: a wheel seen on 40 of 400 seeds
    // gives 10.
    const double share = seeds.empty() ? 0 : 100.0 * most / static_cast<double>(seeds.size());
    variety.emplace_back(seen.size(), share);
    wheels << stage + 1 << ' ' << seen.size() << ' ' << share << '\n';
  }
  ok &= WriteFile(dir / "wheels.dat", wheels.str(), error);

  // Settings carry over from one chart to the next, so their order matters. The parts chart turns
  // on histograms and slanted labels, which the reasons chart inherits; stages sets the labels
  // upright, and winrate goes back to lines. Loops over groups end at the group count plus 1,
  // because column 1 holds the axis value.
  std::ostringstream gp;
  gp << "set terminal svg size 720,420 dynamic font 'DejaVu Sans,12' background '#ffffff'\n"
        "set grid ytics lc rgb '#dddddd'\nset key outside right top\nset style fill solid 0.85 border -1\n"
        "set output 'scores.svg'\nset title 'Score distribution per bot'\nset xlabel 'score'\n"
        "set ylabel 'share of games'\nplot for [i=2:" << groups.size() + 1
     << "] 'scores.dat' using 1:i with linespoints title columnheader(i)\n"
        "set output 'parts.svg'\nset title 'The four score parts, mean per game'\nset xlabel ''\n"
        "set ylabel 'points'\nset style data histograms\nset style histogram rowstacked\nset boxwidth 0.7\n"
        "set xtics rotate by -20\nplot for [i=2:5] 'parts.dat' using i:xtic(1) title columnheader(i)\n"
        "set output 'reasons.svg'\nset title 'How games end'\nset ylabel 'share of games'\n"
        "plot for [i=2:4] 'reasons.dat' using i:xtic(1) title columnheader(i)\n"
        "set output 'stages.svg'\nset title 'Stage reached'\nset style histogram clustered gap 1\n"
        "set xlabel 'stage'\nset xtics norotate\nplot for [i=2:" << groups.size() + 1
     << "] 'stages.dat' using i:xtic(1) title columnheader(i)\n"
        "set style data linespoints\nset output 'winrate.svg'\nset title 'Win rate against the rating gap'\n"
        "set xlabel 'rating gap before the duel (first minus second)'\nset ylabel 'first player wins'\n"
        "set yrange [0:1]\nplot 'winrate.dat' using 1:2 with linespoints title 'duels', 0.5 notitle dt 2\n"
        // Both axes from zero: bars on an axis that starts at the smallest count hide that bar.
        "set yrange [0:*]\nset y2range [0:*]\nset output 'wheels.svg'\nset title 'Wheel variety per stage'\n"
        "set xlabel 'stage'\n"
        "set ylabel 'distinct wheels'\nset y2label 'most common wheel, % of seeds'\nset y2tics\n"
        "set style data histograms\nset style histogram clustered\n"
        "plot 'wheels.dat' using 2:xtic(1) title columnheader(2), '' using 3 axes x1y2 title columnheader(3)\n";
  ok &= WriteFile(dir / "plots.gp", gp.str(), error);
  const std::string gpError = (dir / "gnuplot.log").string();
  // The script and the data files it names are given by relative name, so they are found only
  // because dir is passed as the working folder. Output on standard output is dropped.
  const int gnuplot = RunProgram({"/usr/bin/gnuplot", "plots.gp"}, gpError, [](const std::string&) {}, dir.string());
  if (gnuplot != 0) {
    error = "gnuplot failed (see " + gpError + ")";
    ok = false;
  }

  // The page.
  std::ostringstream html;
  // Images are linked by bare file name, so the folder can be moved as long as its files stay
  // together.
  html << "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Bladeduel balancing report</title>"
          "<style>body{font-family:'DejaVu Sans',sans-serif;background:#141A33;color:#fff;margin:24px;max-width:1100px}"
          "h1,h2{font-weight:bold}p,td,th{color:#AEB6D9}img{background:#fff;border-radius:12px;margin:8px 0;max-width:100%}"
          "table{border-collapse:collapse;margin:8px 0}td,th{border:1px solid #2A335F;padding:4px 10px;text-align:right}"
          "th{color:#fff}.bad{color:#E74C3C}.good{color:#2ECC71}</style></head><body>"
          "<h1>Bladeduel balancing report</h1><p>"
       << games.size() << " headless practice games by " << players.size() << " bots, "
       << stats.duels.size() << " duels on shared seeds; " << static_cast<int>(wallSeconds) << " s to play.</p>";
  html << "<h2>Scores</h2><img src=\"scores.svg\" alt=\"score distribution\"><table><tr><th>bot</th><th>games</th>"
          "<th>median score</th><th>mean knife</th><th>mean time</th><th>mean lives</th><th>mean combo</th></tr>";
  // Runs parallel to groups: the loop adds one median for each group, an empty one included, and
  // the quitter table below looks them up by the same index.
  std::vector<double> medians;
  for (const Group& g : groups) {
    std::vector<int> s;
    double k = 0, t = 0, l = 0, c = 0;
    for (const GameRecord* r : g.games) s.push_back(r->score), k += r->knife, t += r->time, l += r->lives, c += r->combo;
    const double n = std::max<double>(1, static_cast<double>(g.games.size()));
    medians.push_back(Median(s));
    char row[256];
    std::snprintf(row, sizeof row, "<td>%zu</td><td>%.0f</td><td>%.0f</td><td>%.0f</td><td>%.0f</td><td>%.0f</td>",
                  g.games.size(), medians.back(), k / n, t / n, l / n, c / n);
    // Only the label needs escaping, as the row is built from numbers alone.
    html << "<tr><td>" << server::Html::Escape(g.label) << "</td>" << row << "</tr>";
  }
  html << "</table><img src=\"parts.svg\" alt=\"score parts\"><h2>How games end</h2><img src=\"reasons.svg\" "
          "alt=\"end reasons\"><img src=\"stages.svg\" alt=\"stage reached\">";

  // Landing one knife, then throwing into knives, against honest play.
  html << "<h2>Landing one knife, then giving up</h2><p>The score's lives and time parts stop at the last landing. "
          "The early quitter lands one knife at once, the late quitter after 80 s; then both throw into the stuck "
          "knives until their lives are gone. Share of each honest bot's games that score less than the quitter's "
          "median:</p><table><tr><th>bot</th>";
  for (size_t i = 0; i < groups.size(); ++i)
    if (!groups[i].honest) html << "<th>" << server::Html::Escape(groups[i].label) << " (" << medians[i] << ")</th>";
  html << "</tr>";
  for (size_t j = 0; j < groups.size(); ++j) {
    // Skipping groups without games also keeps the percentage below from dividing by zero.
    if (!groups[j].honest || groups[j].games.empty()) continue;
    html << "<tr><td>" << server::Html::Escape(groups[j].label) << "</td>";
    // Visits the quitters in the same order as the header loop, so each cell falls under its own
    // heading.
    for (size_t i = 0; i < groups.size(); ++i) {
      if (groups[i].honest) continue;
      // Only scores strictly under the median count, so a tie does not. With 20 of 800 games below
      // it the cell reads 2.5%.
      const auto below = std::count_if(groups[j].games.begin(), groups[j].games.end(),
                                       [&](const GameRecord* r) { return r->score < medians[i]; });
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.1f%%", 100.0 * static_cast<double>(below) / static_cast<double>(groups[j].games.size()));
      html << "<td>" << cell << "</td>";
    }
    html << "</tr>";
  }
  html << "</table>";

  html << "<h2>Ratings</h2><img src=\"winrate.svg\" alt=\"win rate against rating gap\"><table><tr><th>bot</th>"
          "<th>rating after the duels</th></tr>";
  bool ordered = true;
  // Players of one skill carry the same float value, so it works as an exact key, and the map's
  // ascending order is what the check below walks through.
  std::map<float, std::pair<double, int>> bySkill;
  for (size_t p = 0; p < players.size(); ++p) {
    if (!players[p].Honest()) continue;
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.0f", stats.finalRating.at(p));
    html << "<tr><td>" << server::Html::Escape(players[p].label) << "</td><td>" << cell << "</td></tr>";
    auto& s = bySkill[players[p].skill];
    s.first += stats.finalRating.at(p);
    ++s.second;
  }
  // Starts far below the ratings so that the lowest skill passes. The means must rise strictly:
  // 1400, 1500, 1500 is reported as not rising.
  double previous = -1e9;
  for (const auto& [skill, s] : bySkill) {
    const double mean = s.first / s.second;
    ordered = ordered && mean > previous;
    previous = mean;
  }
  html << "</table><p class=\"" << (ordered ? "good" : "bad") << "\">Mean rating per skill "
       << (ordered ? "rises with the skill." : "does not rise with the skill everywhere.") << "</p>";

  html << "<h2>Wheel variety</h2><img src=\"wheels.svg\" alt=\"wheel variety\"><table><tr><th>stage</th>"
          "<th>distinct wheels</th><th>most common</th></tr>";
  // Entry s belongs to stage s + 1, as the loop over the stages filled it in order.
  for (size_t s = 0; s < variety.size(); ++s) {
    char row[96];
    std::snprintf(row, sizeof row, "<td>%zu</td><td>%zu</td><td>%.1f%%</td>", s + 1, variety[s].first, variety[s].second);
    html << "<tr>" << row << "</tr>";
  }
  html << "</table></body></html>\n";
  // Written after the charts were attempted, so the page exists even when gnuplot failed; the
  // return value still reports that failure.
  ok &= WriteFile(dir / "index.html", html.str(), error);
  return ok;
}

}  // namespace bd::report
