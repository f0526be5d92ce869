/*
 * Points libX11 at an owner-only cache folder through the environment for as long as the object
 * lives.
 */
#include "engine/platform/ComposeCache.h"

#include <cstdlib>
#include <filesystem>

namespace bd::engine {

namespace fs = std::filesystem;

ComposeCache::ComposeCache(const std::string& dataDir) {
  // A value that is already set wins, even an empty one; set_ stays false, so the destructor
  // leaves it alone.
  if (const char* chosen = std::getenv(kVariable)) {
    folder_ = chosen;
    return;
  }
  const fs::path folder = fs::path(dataDir) / kFolderName;
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (!fs::is_directory(folder, ec)) return;
  // libX11 ignores a cache folder that others may write to.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec || ::setenv(kVariable, folder.c_str(), 1) != 0) return;
  set_ = true;
  folder_ = folder.string();
}

ComposeCache::~ComposeCache() {
  if (set_) ::unsetenv(kVariable);
}

}  // namespace bd::engine
