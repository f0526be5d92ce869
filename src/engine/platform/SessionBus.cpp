#include "engine/platform/SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace bd::engine {

bool SessionBus::Exists() {
  if (const char* address = std::getenv(kAddressVariable); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

SessionBus::NoAutolaunch::NoAutolaunch() {
  // A value the player set, even an empty one, is theirs to keep.
  if (std::getenv(kAddressVariable) || Exists()) return;
  active_ = ::setenv(kAddressVariable, kNoBusAddress, 1) == 0;
}

SessionBus::NoAutolaunch::~NoAutolaunch() {
  if (active_) ::unsetenv(kAddressVariable);
}

}  // namespace bd::engine
