/*
 * Starts a program with its output on a pipe, cuts that output into lines for a callback on the
 * calling thread, then waits for the exit status.
 */
#include "app/report/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

extern char** environ;

namespace bd::report {

std::string SelfExecutable() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<size_t>(n));
}

int RunProgram(const std::vector<std::string>& argv, const std::string& errorFile,
               const std::function<void(const std::string&)>& onLine, const std::string& workDir) {
  if (argv.empty()) return -1;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added, so after this one a relative errorFile is opened from workDir.
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.empty() ? "/dev/null" : errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return -1;
  }
  std::string pending;
  char buffer[8192];
  // End of file comes only when no write end is open, which is why the parent closed its own copy
  // first.
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    // A line may span two reads: the part after the last newline stays in pending until the rest
    // arrives.
    size_t start = 0, end;
    while ((end = pending.find('\n', start)) != std::string::npos) {
      onLine(pending.substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
  }
  // The last line may lack a newline.
  if (!pending.empty()) onLine(pending);
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bd::report
