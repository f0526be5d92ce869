/*
 * Writes numbered screenshots on request and around two game events. The event callback only notes
 * what is due: a clock time after "matched", a flag after "game_end". EndFrame checks both and
 * calls Take, which numbers the file and has the front end write it.
 */
#include "app/ScreenshotSeries.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/FrontEnd.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

ScreenshotSeries::ScreenshotSeries(std::string dir, FrontEnd& frontEnd) : dir_(std::move(dir)), frontEnd_(frontEnd) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  subscription_ = AppEvents::Subscribe([this](const nlohmann::ordered_json& e) {
    const std::string name = e.value("event", "");
    if (name == "matched") gameShotAt_ = Time::time() + kIntoGameSeconds;
    // The result panel opens over the last frame of the game: that frame is the next one drawn.
    if (name == "game_end") endShotDue_ = true;
  });
}

ScreenshotSeries::~ScreenshotSeries() {
  // The callback captures this, so it must be removed before the object goes.
  if (subscription_) AppEvents::Unsubscribe(subscription_);
}

std::string ScreenshotSeries::FileLabel(const std::string& label) {
  std::string out;
  for (unsigned char c : label) {
    // Leading separators add nothing and a run adds one dash: "Play again!" becomes "play-again".
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "shot" : out;
}

bool ScreenshotSeries::Take(const std::string& label) {
  char number[16];
  // The number is used up even if the write fails, while taken_ counts only written files.
  std::snprintf(number, sizeof number, "%03d-", next_++);
  const std::string path = (std::filesystem::path(dir_) / (number + FileLabel(label) + ".png")).string();
  if (!frontEnd_.WriteScreenshot(path)) {
    GameLog::Error("screenshot not written: " + path);
    return false;
  }
  ++taken_;
  return true;
}

void ScreenshotSeries::EndFrame() {
  if (gameShotAt_ >= 0 && Time::time() >= gameShotAt_) {
    gameShotAt_ = -1;
    Take("game");
  }
  if (endShotDue_) {
    endShotDue_ = false;
    Take("game-end");
  }
}

}  // namespace bd
