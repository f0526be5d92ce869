#pragma once
// A bladeduel client run as its own process: its JSON milestone lines are collected as they
// come, and the process can be waited for or killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace bd::test {

class ClientProcess {
 public:
  using Json = nlohmann::ordered_json;

  explicit ClientProcess(std::vector<std::string> args) : ClientProcess("bladeduel", std::move(args)) {}
  // Another program of the build (in its bin folder), e.g. "bladeduel-server".
  ClientProcess(const std::string& program, std::vector<std::string> args) {
    const std::string binary = std::string(BD_BIN_DIR) + "/" + program;
    args.insert(args.begin(), binary);
    // Everything the child needs is made before the fork: only plain system calls follow it.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    reader_ = std::thread([this, fd = out[0]] { Read(fd); });
  }
  ~ClientProcess() {
    if (pid_ > 0 && !exited_) Kill();
    if (reader_.joinable()) reader_.join();
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Waits for the process to end; its exit status, or -1 when it was still running at the
  // deadline (it is then killed) or ended by a signal.
  int Wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Kill();
    return -1;
  }
  void Kill() {
    if (pid_ <= 0 || exited_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    if (reader_.joinable()) reader_.join();
  }

  // Waits until a milestone matching `pred` was printed; false at the deadline.
  bool WaitFor(const std::function<bool(const Json&)>& pred, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] {
      for (const Json& e : events_)
        if (pred(e)) return true;
      return closed_;
    }) && Any(pred);
  }

  std::vector<Json> Events(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Json> out;
    for (const Json& e : events_)
      if (e.value("event", "") == name) out.push_back(e);
    return out;
  }
  std::vector<Json> All() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  bool Any(const std::function<bool(const Json&)>& pred) const {
    for (const Json& e : events_)
      if (pred(e)) return true;
    return false;
  }
  void Read(int fd) {
    FILE* in = fdopen(fd, "r");
    if (!in) return;
    char buf[65536];
    while (std::fgets(buf, sizeof buf, in)) {
      Json e = Json::parse(buf, nullptr, false);
      if (!e.is_object()) continue;  // not a milestone line
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back(std::move(e));
      cv_.notify_all();
    }
    std::fclose(in);
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  std::thread reader_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Json> events_;
  bool closed_ = false;
};

}  // namespace bd::test
