#include "engine/platform/ComposeCache.h"

#include <cstdlib>
#include <filesystem>

namespace bd::engine {

namespace fs = std::filesystem;

std::string ComposeCache::Prepare(const std::string& dataDir) {
  if (const char* set = std::getenv(kVariable)) return set;
  const fs::path folder = fs::path(dataDir) / kFolderName;
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (!fs::is_directory(folder, ec)) return "";
  // libX11 ignores a cache folder that others may write to.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return "";
  if (::setenv(kVariable, folder.c_str(), 1) != 0) return "";
  return folder.string();
}

}  // namespace bd::engine
