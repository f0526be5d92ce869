#pragma once
#include <string>

namespace bd::engine {

// Where libX11 keeps the parsed Compose table of the locale. Without a cache it parses the table
// (thousands of lines, a character at a time) every time a window opens its input method; with
// one, later starts map the parsed form instead. Dead keys and compose sequences stay as they are.
// libX11 reads the variable when the input method opens, so it is set only around the window's
// opening: programs started later (the browser) get the player's environment.
class ComposeCache {
 public:
  static constexpr const char* kVariable = "XCOMPOSECACHE";
  static constexpr const char* kFolderName = "compose-cache";

  // Unless the player has set XCOMPOSECACHE, makes `<dataDir>/compose-cache` (owner only, as
  // libX11 requires) and points the variable at it. Make and destroy it while no other thread
  // runs (it changes the environment).
  explicit ComposeCache(const std::string& dataDir);
  // Unsets the variable again when this object set it.
  ~ComposeCache();
  ComposeCache(const ComposeCache&) = delete;
  ComposeCache& operator=(const ComposeCache&) = delete;

  // The folder libX11 is told to use: the player's value, ours, or "" when ours could not be made.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  bool set_ = false;
};

}  // namespace bd::engine
