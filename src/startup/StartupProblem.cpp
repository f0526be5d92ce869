/*
 * Maps a refusal code to the title and text for the player: the two named codes get their own
 * advice, and any other value, zero and negatives included, gets a general text that quotes the
 * number.
 */
#include "startup/StartupProblem.h"

namespace bd {

StartupProblem StartupProblem::ForCode(int64_t code) {
  if (code == kClockOutsideWindow)
    return {"Check the clock",
            "The server did not accept the time this device sent: check your device's date and time, then retry."};
  if (code == kBadSignature)
    return {"Cannot connect",
            "The server did not accept this app's signature: this version cannot reach the server. "
            "Update the app, then retry."};
  return {"Cannot start", "The server refused to start the game (code " + std::to_string(code) +
                              "). Try again in a moment."};
}

}  // namespace bd
