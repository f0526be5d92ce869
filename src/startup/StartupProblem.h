#pragma once
#include <cstdint>
#include <string>

namespace bd {

// What the loading screen tells the player when the server refuses a start-up step.
struct StartupProblem {
  static constexpr int64_t kBadSignature = 1001;
  static constexpr int64_t kClockOutsideWindow = 1002;

  std::string title;
  std::string content;

  static StartupProblem ForCode(int64_t code);
};

}  // namespace bd
