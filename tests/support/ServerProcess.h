#pragma once
// A bladeduel-server program of this build, run as a child process for tests.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace bd::test {

struct Process {
  pid_t pid = -1;
  int port = 0;
  FILE* out = nullptr;
};

// Starts the server on a free loopback port and reads the port it prints.
inline Process Launch(const std::string& db, bool maintenance = false) {
  const std::string binary = std::string(BD_BIN_DIR) + "/bladeduel-server";
  Process p;
  if (!std::filesystem::exists(binary)) return p;
  int fds[2];
  if (pipe(fds) != 0) return p;
  p.pid = fork();
  if (p.pid == 0) {
    // A test that crashes takes its servers with it instead of leaving them running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (maintenance) {
      execl(binary.c_str(), binary.c_str(), "--port", "0", "--host", "127.0.0.1", "--db", db.c_str(), "--quiet",
            "--maintenance", static_cast<char*>(nullptr));
    } else {
      execl(binary.c_str(), binary.c_str(), "--port", "0", "--host", "127.0.0.1", "--db", db.c_str(), "--quiet",
            static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(fds[1]);
  p.out = fdopen(fds[0], "r");
  char line[256] = {0};
  if (p.out && std::fgets(line, sizeof line, p.out)) {
    const std::string text(line);
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) p.port = std::stoi(text.substr(colon + 1));
  }
  return p;
}

// Sends `signal` and waits up to five seconds: the exit status, -1 when killed, -2 when it had to be.
inline int StopWith(Process& p, int signal) {
  kill(p.pid, signal);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
      if (p.out) fclose(p.out);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(p.pid, SIGKILL);
  waitpid(p.pid, &status, 0);
  if (p.out) fclose(p.out);
  return -2;  // did not stop
}

}  // namespace bd::test
