/*
 * Chooses, creates and remembers the one data folder of the process. Use has to succeed before
 * Path and File are of use: until then the stored folder is empty and File returns the bare name.
 */
#include "engine/platform/DataDir.h"

#include <cstdlib>
#include <filesystem>

namespace bd::engine {

namespace fs = std::filesystem;

namespace {
std::string& Current() {
  static std::string dir;
  return dir;
}
}  // namespace

std::string DataDir::Default() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "bladeduel").string();
  if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/bladeduel").string();
  return (fs::temp_directory_path() / "bladeduel").string();
}

bool DataDir::Use(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The folder is looked up because create_directories also returns false when it already exists.
  if (!fs::is_directory(dir, ec)) return false;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  Current() = dir;
  return true;
}

const std::string& DataDir::Path() { return Current(); }

std::string DataDir::File(const std::string& name) { return (fs::path(Current()) / name).string(); }

}  // namespace bd::engine
