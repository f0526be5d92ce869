#include "engine/platform/BackendModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace bd::engine {
namespace {

struct Opened {
  const SdlBackends* backends = nullptr;
  std::string error;
};

// Beside the running program: the build puts both in one folder, an install does the same.
std::string ModulePath() {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return BackendModule::kFileName;
  self[n] = '\0';
  return (std::filesystem::path(self).parent_path() / BackendModule::kFileName).string();
}

Opened Open() {
  Opened o;
  const std::string path = ModulePath();
  // Lazy binding, as for libraries loaded at start: SDL's fifty libraries bind only the
  // functions that are called. The module is built with this program, so nothing is missing.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    o.error = "cannot load the SDL back ends (" + path + "): " + (why ? why : "unknown error");
    return o;
  }
  using Entry = const SdlBackends* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, "bd_sdl_backends"));
  o.backends = entry ? entry() : nullptr;
  if (!o.backends) o.error = path + " is not this build's SDL module";
  return o;
}

bool g_loaded = false;

}  // namespace

const SdlBackends* BackendModule::Sdl(std::string* error) {
  static const Opened opened = Open();
  g_loaded = true;
  if (!opened.backends && error) *error = opened.error;
  return opened.backends;
}

bool BackendModule::SdlLoaded() { return g_loaded; }

}  // namespace bd::engine
