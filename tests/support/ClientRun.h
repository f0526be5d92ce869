#pragma once
// The client run to its end as its own process, with both of its outputs kept; `environment`
// sets (a value) or removes (no value) variables for that run alone.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bd::test {

struct ClientOutput {
  int status = -1;
  std::string out, err;
};

inline std::string SlurpFd(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

inline ClientOutput RunClientToEnd(std::vector<std::string> args,
                                   const std::map<std::string, std::optional<std::string>>& environment = {}) {
  args.insert(args.begin(), std::string(BD_BIN_DIR) + "/bladeduel");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child's environment is made before the fork: only plain system calls follow it.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (!environment.count(var.substr(0, var.find('=')))) vars.push_back(var);
  }
  for (const auto& [name, value] : environment)
    if (value) vars.push_back(name + "=" + *value);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ClientOutput o;
  std::thread errReader([&] { o.err = SlurpFd(err[0]); });
  o.out = SlurpFd(out[0]);
  errReader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

}  // namespace bd::test
