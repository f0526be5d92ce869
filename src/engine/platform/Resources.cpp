/*
 * Finds the folder holding the program's assets and reads text files from it. LoadText and PathOf
 * both build on one process-wide root string, which starts as the compile-time BD_SOURCE_ASSETS.
 * FindRoot only returns a candidate; it takes effect once passed to SetRoot.
 */
#include "engine/platform/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bd::engine {

namespace fs = std::filesystem;

namespace {
std::string& RootRef() {
  static std::string root = BD_SOURCE_ASSETS;
  return root;
}
}  // namespace

void Resources::SetRoot(const std::string& dir) { RootRef() = dir; }
const std::string& Resources::Root() { return RootRef(); }

std::string Resources::FindRoot(const std::string& executablePath) {
  std::error_code ec;
  fs::path exe = fs::weakly_canonical(fs::path(executablePath), ec);
  for (fs::path candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets",
                             fs::path(BD_SOURCE_ASSETS)}) {
    if (fs::is_directory(candidate, ec)) return candidate.string();
  }
  return BD_SOURCE_ASSETS;
}

std::string Resources::PathOf(const std::string& relative) { return (fs::path(Root()) / relative).string(); }

std::optional<std::string> Resources::LoadText(const std::string& path) {
  // Resource paths are designer-set names; nothing may climb out of the assets folder.
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') return std::nullopt;
  // The first name that opens wins: "a/b" is tried as a/b.json, then a/b.txt, then a/b itself, so
  // a name that already carries its extension loads on the last try.
  for (const char* ext : {".json", ".txt", ""}) {
    fs::path p = fs::path(Root()) / (path + ext);
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  return std::nullopt;
}

}  // namespace bd::engine
