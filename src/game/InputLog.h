#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bd {

// What a player did in one knife game, as steps of the fixed 1/60 s game clock counted from the
// step the game began in (step 0): the step of every throw, the step the game ended at, and
// (practice games only) the steps in which a finger held on the UI stopped the clock. Together
// with the match seed it is the whole game: a replay of the same build plays it out the same.
//
// Text form, version 1 (see docs/server.md):
//   v1;e=<end step>;t=<throw steps, each as the distance from the previous one (the first from
//   step 0)>[;h=<held runs, each <start step>+<length>>]
// e.g. "v1;e=5400;t=42,35,61" (throws at steps 42, 77 and 138, game over at step 5400).
struct InputLog {
  static constexpr int kVersion = 1;
  // Longer than any game can last (a 90 s countdown that stops between stages).
  static constexpr int kMaxSteps = 60 * 60 * 10;
  static constexpr size_t kMaxThrows = 1000;
  static constexpr size_t kMaxHolds = 1000;
  static constexpr size_t kMaxTextBytes = 4096;

  struct Hold {
    int start = 0;
    int length = 0;
    bool operator==(const Hold&) const = default;
  };

  int endStep = 0;
  std::vector<int> throws;  // strictly increasing, each in [1, endStep]
  std::vector<Hold> holds;  // ascending, not touching, each inside [0, endStep]

  bool operator==(const InputLog&) const = default;
};

// A decoded log, or why the text is none.
struct InputLogDecoding {
  std::optional<InputLog> log;
  std::string error;
};

// The text form of a log. The log must be well formed (as a game records it).
std::string EncodeInputLog(const InputLog& log);
// Pure: any bytes in, a well-formed log or an error out; never throws.
InputLogDecoding DecodeInputLog(std::string_view text);

}  // namespace bd
