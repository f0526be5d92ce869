/*
 * Counts, logs and announces a vibration; the count goes up first, so a handler run by Emit
 * already sees it.
 */
#include "engine/audio/Handheld.h"

#include "engine/platform/AppEvents.h"
#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
int64_t g_vibrations = 0;
}

void Handheld::Vibrate() {
  ++g_vibrations;
  Log::Write(LogLevel::Info, "vibrate");
  AppEvents::Emit("vibrate");
}

int64_t Handheld::vibrateCount() { return g_vibrations; }

void Handheld::ResetVibrateCount() { g_vibrations = 0; }

}  // namespace bd::engine
