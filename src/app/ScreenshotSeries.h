#pragma once
#include <string>

#include "engine/core/EngineSystem.h"

namespace bd::engine {
class FrontEnd;
}

namespace bd {

// A numbered series of PNGs of what the player sees (--shots DIR): one before each press of the
// built-in player, and two of every game (a few seconds in, and its last frame). Each is the
// frame last shown, so a press is pictured with the screen it was made on.
class ScreenshotSeries : public engine::EngineSystem {
 public:
  static constexpr float kIntoGameSeconds = 9.0f;  // after "matched": the countdown, then play

  ScreenshotSeries(std::string dir, engine::FrontEnd& frontEnd);
  ~ScreenshotSeries() override;

  // "<dir>/<NNN>-<label>.png"; false when it could not be written.
  bool Take(const std::string& label);
  void EndFrame() override;

  // A label as a file name part: letters and digits, other runs as one "-".
  static std::string FileLabel(const std::string& label);
  int taken() const { return taken_; }

 private:
  std::string dir_;
  engine::FrontEnd& frontEnd_;
  int subscription_ = 0;
  int next_ = 1;
  int taken_ = 0;
  float gameShotAt_ = -1;
  bool endShotDue_ = false;
};

}  // namespace bd
