/*
 * Decides whether an address may leave the program and, if so, hands it to a launcher or to
 * xdg-open in a detached process. Open first asks IsOpenable, then chooses between the installed
 * launcher, the real opener and mere logging. Whichever way it goes, it writes a log line and
 * emits an open_url event with the outcome. The launcher and the system-open switch are
 * process-wide state that Open reads at every call.
 */
#include "engine/platform/UrlOpener.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/http/TransportPolicy.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/Log.h"
#include "engine/platform/WebViewAddress.h"

namespace bd::engine {

namespace {

constexpr size_t kMaxAddress = 8192;

struct OpenerState {
  bool systemOpen = false;
  std::function<bool(const std::string&)> launcher;
};

OpenerState& State() {
  static OpenerState s;
  return s;
}

// A variable that is set but empty counts as no session.
bool DesktopSession() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The opener's full path from PATH, found before forking (the child may only call
// async-signal-safe functions).
std::string FindOpener() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // For "/usr/bin:bin:/bin" the loop tries /usr/bin, skips the relative bin and then tries /bin.
    // After the last entry there is no colon, and the empty view ends the loop.
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;  // relative PATH entries are not trusted
    std::string candidate = dir + "/xdg-open";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// fork, then fork again so the opener is nobody's child to reap; exec with an argument vector.
bool LaunchXdgOpen(const std::string& address) {
  const std::string opener = FindOpener();
  if (opener.empty()) {
    Log::Write(LogLevel::Warning, "xdg-open not found; address not opened");
    return false;
  }
  // execv wants writable, null-terminated strings. They are built before the fork because
  // allocating memory is not allowed in the child of a threaded process.
  std::vector<char> program(opener.begin(), opener.end());
  program.push_back('\0');
  std::vector<char> argument(address.begin(), address.end());
  argument.push_back('\0');
  char name[] = "xdg-open";
  char* argv[] = {name, argument.data(), nullptr};
  // Also asked before the fork. It is -1 when there is no fixed limit, and the closing loop then
  // falls back to 1024.
  const long maxFd = ::sysconf(_SC_OPEN_MAX);

  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t grandchild = ::fork();
    // The first child exits at once and reports only whether the second fork worked. The
    // grandchild is thereby orphaned, so the system reaps it and the app never has to.
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ::setsid();
    // The opener must not read the app's terminal or print into it. The extra descriptor is closed
    // by the sweep from 3 upwards.
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // The app's databases, key file and sockets stay with the app.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
      for (long fd = 3; fd < (maxFd > 0 ? maxFd : 1024); ++fd) ::close(static_cast<int>(fd));
    ::execv(program.data(), argv);
    ::_exit(127);
  }
  int status = 0;
  // Waits only for the short-lived first child, so the app is not held up while the opener runs. A
  // signal may interrupt the wait, which is then repeated.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // True means the opener's process was started; a failed execv ends in the grandchild with 127
  // and is not seen here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool UrlOpener::IsOpenable(const std::string& address) {
  if (address.empty() || address.size() > kMaxAddress) return false;
  // The unsigned type matters: as signed values, bytes above 0x7F would be negative and be refused
  // as control characters.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  const std::string scheme = WebViewAddress::Scheme(address);
  // "mailto:" alone is 7 characters, so something must follow it.
  if (scheme == "mailto") return address.size() > 7;
  return WebViewAddress::IsWebAddress(address) && TransportPolicy::PlainHttpRefusal(address).empty();
}

UrlOpener::Outcome UrlOpener::Open(const std::string& address) {
  if (!IsOpenable(address)) {
    Log::Write(LogLevel::Warning, "open refused: not a web or mail address");
    AppEvents::Emit("open_url", {{"outcome", "refused"}});
    return Outcome::Refused;
  }
  OpenerState& s = State();
  // An installed launcher bypasses both the switch and the desktop check, so it is called in
  // headless runs too.
  const bool viaLauncher = static_cast<bool>(s.launcher);
  if (!viaLauncher && !(s.systemOpen && DesktopSession())) {
    Log::Write(LogLevel::Info, "open (not started here): " + WebViewAddress::ForLog(address));
    AppEvents::Emit("open_url", {{"outcome", "logged"}, {"url", address}});
    return Outcome::Logged;
  }
  const bool ok = viaLauncher ? s.launcher(address) : LaunchXdgOpen(address);
  Log::Write(ok ? LogLevel::Info : LogLevel::Warning,
             std::string(ok ? "opened: " : "opener failed: ") + WebViewAddress::ForLog(address));
  AppEvents::Emit("open_url", {{"outcome", ok ? "opened" : "failed"}, {"url", address}});
  return ok ? Outcome::Opened : Outcome::Failed;
}

void UrlOpener::SetSystemOpen(bool on) { State().systemOpen = on; }
bool UrlOpener::SystemOpen() { return State().systemOpen; }
void UrlOpener::SetLauncher(std::function<bool(const std::string&)> launcher) { State().launcher = std::move(launcher); }

}  // namespace bd::engine
