#pragma once
#include <string>

namespace bd::engine {

// The user's data folder: preference database, key file, logs, analytics lines.
class DataDir {
 public:
  // $XDG_DATA_HOME/bladeduel, else ~/.local/share/bladeduel.
  static std::string Default();
  // Creates the folder (0700) and makes it current; false when it cannot be made.
  static bool Use(const std::string& dir);
  static const std::string& Path();
  static std::string File(const std::string& name);
};

}  // namespace bd::engine
