#pragma once
// A real X display for the window benchmarks: the one in DISPLAY, or else a virtual frame buffer
// (Xvfb) started here for the life of the process, so that window figures come from a window.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bd::bench {

class XDisplay {
 public:
  // True when DISPLAY names a display after the call (an Xvfb of our own when none was set).
  static bool Ensure() {
    static XDisplay display;
    return display.ok_;
  }
  // How the window benchmarks got their display, for the figures' notes.
  static const char* Kind() { return Ensure() && own() ? "Xvfb" : "DISPLAY"; }

 private:
  static bool& own() {
    static bool own = false;
    return own;
  }
  XDisplay() {
    const char* set = std::getenv("DISPLAY");
    if (set && *set) {
      ok_ = true;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      std::freopen("/dev/null", "w", stderr);
      // -noreset: an X server resets itself when its last client leaves (some 35 ms, during
      // which a new client waits to connect). A desktop's server has other clients and never
      // does that between two starts of the game; here every start would be the last client.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it took once it is ready for clients, the number and the
    // newline apart, and takes a pipe closed in between for a fatal error: read the whole line.
    std::string number;
    char ch = 0;
    while (pid_ > 0 && number.size() < 16 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (ch != '\n' || number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    own() = true;
    ok_ = true;
  }
  ~XDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace bd::bench
