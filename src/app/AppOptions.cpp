/*
 * Turns the command line into an AppOptions value with CLI11, which checks the values while it
 * parses. The caller gets either the options with status 0, or no options and the status to exit
 * with: 0 after the help text, 2 after a command line that was refused.
 */
#include "app/AppOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "engine/http/TransportPolicy.h"

namespace bd {

ParseResult ParseAppOptions(int argc, char** argv) {
  // The options below are bound to this struct's fields, so it must live until the parse is done.
  // A field whose option is not given keeps its default.
  AppOptions o;
  CLI::App cli{"Bladeduel: a knife-throwing skill game with head-to-head matches"};
  cli.add_flag("--headless", o.headless, "Run without a window (fixed 1/60 s frames)");
  cli.add_flag("--json", o.json, "Print one JSON object a line for each milestone (default: short progress lines)");
  cli.add_flag("--verbose", o.verbose, "Echo the full log (always written to log.txt) to standard error");
  CLI::Option* bot = cli.add_flag("--bot", o.bot, "Let the built-in player tap and press buttons");
  cli.add_flag("--mute", o.mute, "No audio device");
  // Zero passes and means no limit, as App::Loop tests for a value above 0. With 120 the loop runs
  // frames 0 to 119.
  cli.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::Range(0, 1000000000));
  cli.add_option("--seconds", o.seconds, "Stop after S seconds of game time")->check(CLI::Range(0.0f, 1.0e7f));
  cli.add_option("--scene", o.scene, "First scene")->check(CLI::IsMember({"LoadingScene", "HomeScene", "GameScene", "RenderTestScene"}));
  cli.add_option("--seed", o.seed, "Match seed of a practice game");
  cli.add_option("--games", o.games, "Bot: practice games to play back to back")->check(CLI::Range(0, 1000000));
  cli.add_option("--matches", o.matches, "Bot: matches to play through the lobby")->check(CLI::Range(1, 1000000));
  cli.add_option("--room", o.room, "Bot: arena room id to enter");
  // App::Loop divides the step by this scale, so the range keeps it above zero.
  cli.add_option("--time-scale", o.timeScale, "Game time runs X times faster")->check(CLI::Range(0.01f, 1000.0f));
  cli.add_option("--bot-skill", o.botSkill, "Bot: chance of a well-timed throw, 0..1")->check(CLI::Range(0.0f, 1.0f));
  cli.add_option("--bot-seed", o.botSeed, "Bot: seed of its own random choices (0: a fresh one)");
  // App::Init holds for 80 seconds on late-quit and for 0 on any other name but honest, so a new
  // plan added only here would play as early-quit.
  cli.add_option("--bot-plan", o.botPlan,
                 "Bot: honest, late-quit or early-quit (land one knife at 80 s or at once, then throw into knives)")
      ->check(CLI::IsMember({"honest", "late-quit", "early-quit"}));
  cli.add_option("--report", o.report, "Play thousands of headless games and write a balancing report to this folder");
  cli.add_option("--data-dir", o.dataDir, "Folder for the preference store, logs and analytics lines");
  cli.add_option("--assets", o.assetsDir, "Folder of the game's assets")->check(CLI::ExistingDirectory);
  // Another machine is only reached over https.
  const std::function<std::string(const std::string&)> secure = [](const std::string& address) {
    // CLI11 takes an empty string as acceptance and other text as the error to show.
    // ConnectServers applies the same rule again, because addresses can also come from the
    // settings file or the environment.
    return engine::TransportPolicy::PlainHttpRefusal(address);
  };
  cli.add_option("--server", o.server, "Game-server base address (default: start the embedded server)")->check(secure);
  cli.add_option("--analytics", o.analytics, "Analytics back-end base address")->check(secure);
  cli.add_option("--ca-file", o.caFile, "Extra certificate authorities (PEM) trusted for https servers")
      ->check(CLI::ExistingFile);
  cli.add_option("--location", o.location, "Country the desktop location service reports, or none");
  cli.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
  cli.add_option("--shots", o.shotsDir, "Write a numbered PNG into DIR before each bot press and of every game");
  // App::Init reads this only when the bot is on, so the parse fails without --bot. A --games
  // value of 0 is raised to 1 there.
  cli.add_flag("--practice", o.practice,
               "Bot: play practice games from the home screen (as many as --games, at least one) instead of matches")
      ->needs(bot);
  cli.add_flag("--bot-tour", o.botTour, "Bot: after the matches, change name and head in the menu and open the settings");
  cli.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(90, 8192));
  cli.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(160, 8192));
  // Matters only when GameScene is the first scene; App::Loop paces the others anyway.
  cli.add_flag("--paced", o.paced, "Headless: pace frames to real time");
  // App::Run turns to the replay before Init, so no window, server or data folder is set up.
  cli.add_option("--replay", o.replay,
                 "Replay the game in FILE (a \"game_end\" line: its seed and input_log) headless; print the result as JSON")
      ->check(CLI::ExistingFile);
  // CallForHelp derives from ParseError, so its handler must come first, or --help would end as an
  // error with status 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::cout << cli.help();
    return {std::nullopt, 0};
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    std::cerr << "bladeduel: " << what << " (see --help)\n";
    return {std::nullopt, 2};
  }
  return {o, 0};
}

}  // namespace bd
