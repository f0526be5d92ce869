#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace bd {

// Command-line options of the client app.
struct AppOptions {
  bool headless = false;
  bool json = false;
  bool bot = false;
  bool mute = false;
  int frames = 0;         // 0: until quit
  float seconds = 0;      // 0: no game-time limit
  std::string scene = "LoadingScene";
  std::optional<int> seed;
  int games = 0;          // bot: practice games to play in GameScene (0: one, then keep playing)
  int matches = 1;        // bot: competition matches to play
  std::optional<int> room;
  float timeScale = 1;
  float botSkill = 0.9f;
  uint64_t botSeed = 0;   // 0: the bot draws its own
  std::string botPlan = "honest";  // or "late-quit"/"early-quit": land one knife, then throw into knives
  std::string report;     // folder for the balancing report; empty: play normally
  std::string dataDir;
  std::string assetsDir;
  std::string server;     // game-server base address; empty: the embedded server
  std::string analytics;  // analytics back-end base address
  std::string caFile;     // extra certificate authorities (PEM) for https servers
  std::string location = "US";
  std::string screenshot;
  int width = 540, height = 960;
  bool paced = false;     // headless: pace frames to real time
  std::string replay;     // replay the game of this file and print its result as JSON
  bool verbose = false;   // echo the log to standard error as well as log.txt
  std::string shotsDir;   // a PNG before each bot press and of every game
  bool botTour = false;   // bot: after the matches, name and head from the menu, then the settings
  bool practice = false;  // bot: practice games from the home screen (--games of them) instead of matches
};

// Parses argv. Returns the options, or an exit status (0 after --help, 2 for bad input) with
// the message already printed.
struct ParseResult {
  std::optional<AppOptions> options;
  int exitCode = 0;
};
ParseResult ParseAppOptions(int argc, char** argv);

}  // namespace bd
