#pragma once
#include <optional>
#include <string>

namespace bd::engine {

// Text resources by path without extension under the assets folder: "asset/BaseCfgs" reads
// assets/asset/BaseCfgs.json (or .txt).
class Resources {
 public:
  // The folder next to the executable, then the source tree's, unless one was set.
  static void SetRoot(const std::string& dir);
  static const std::string& Root();
  static std::optional<std::string> LoadText(const std::string& path);
  // Full path of a file under the assets folder (for fonts and sounds).
  static std::string PathOf(const std::string& relative);
  // Picks the first existing assets folder among the usual places.
  static std::string FindRoot(const std::string& executablePath);
};

}  // namespace bd::engine
