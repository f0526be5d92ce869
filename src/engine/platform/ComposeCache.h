#pragma once
#include <string>

namespace bd::engine {

// Where libX11 keeps the parsed Compose table of the locale. Without a cache it parses the table
// (thousands of lines, a character at a time) every time a window opens its input method; with
// one, later starts map the parsed form instead. Dead keys and compose sequences stay as they are.
class ComposeCache {
 public:
  static constexpr const char* kVariable = "XCOMPOSECACHE";
  static constexpr const char* kFolderName = "compose-cache";

  // Unless the player has set XCOMPOSECACHE, makes `<dataDir>/compose-cache` (owner only, as
  // libX11 requires) and points the variable at it. Returns the folder in use: the player's
  // value, ours, or "" when ours could not be made. Call before the display is opened and while
  // no other thread runs (it changes the environment).
  static std::string Prepare(const std::string& dataDir);
};

}  // namespace bd::engine
