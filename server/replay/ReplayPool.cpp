#include "replay/ReplayPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "replay/ReplayWorker.h"
#include "util/ServerLog.h"

extern char** environ;

namespace bd::server {

namespace {

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The calling thread under the normal policy for its life, then back to the batch policy it had.
class NormalPolicy {
 public:
  NormalPolicy() : batch_(::sched_getscheduler(0) == SCHED_BATCH) {
    sched_param param{};
    if (batch_) batch_ = ::sched_setscheduler(0, SCHED_OTHER, &param) == 0;
  }
  ~NormalPolicy() {
    sched_param param{};
    if (batch_) ::sched_setscheduler(0, SCHED_BATCH, &param);
  }
  NormalPolicy(const NormalPolicy&) = delete;
  NormalPolicy& operator=(const NormalPolicy&) = delete;

 private:
  bool batch_;
};

}  // namespace

ReplayPool::ReplayPool(Settings settings) : settings_(std::move(settings)) {
  // The cores this process may run on (a server pinned to two cores gets two workers).
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  max_ = settings_.workers > 0 ? settings_.workers : std::max(1, cores);
  if (settings_.executable.empty()) settings_.executable = "/proc/self/exe";
}

ReplayPool::~ReplayPool() { Stop(); }

void ReplayPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    if (startingFd_ >= 0) ::shutdown(startingFd_, SHUT_RDWR);
  }
  if (starter_.joinable() && starter_.get_id() != std::this_thread::get_id()) starter_.join();
  std::vector<std::unique_ptr<Worker>> idle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idle.swap(idle_);
    live_ -= static_cast<int>(idle.size());
  }
  freed_.notify_all();
  for (auto& w : idle) Kill(*w);
}

void ReplayPool::StartWorkers(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count <= 0 || stopping_ || starter_.joinable()) return;
  starter_ = std::thread([this, count] { StartInBackground(count); });
}

void ReplayPool::StartInBackground(int count) {
  // A whole 90 s game: the worker reads its designer data and runs every part of a replay once.
  static const std::string kFirstGame = "1 v1;e=5400;t=\n";
  for (int i = 0; i < count; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || live_ >= max_) return;
      ++live_;
      ++started_;
    }
    const auto spawning = std::chrono::steady_clock::now();
    std::string failure;
    std::unique_ptr<Worker> w = Spawn(&failure);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++stats_.spawns;
      stats_.spawnMs += MsSince(spawning);
      // Stop may have come while it started: it would not know to cut this wait short.
      if (w && stopping_) failure = "the replay pool is stopping";
      else if (w) startingFd_ = w->fd;
    }
    bool ok = w != nullptr && failure.empty();
    std::string answer;
    if (ok) ok = Exchange(*w, kFirstGame, answer, failure);
    if (ok) {
      auto j = nlohmann::json::parse(answer, nullptr, false);
      ok = j.is_object() && j.value("ok", false);
      if (!ok) failure = "the worker's answer is not a replay result";
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      startingFd_ = -1;
    }
    if (!w) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --live_;
      }
      freed_.notify_one();
      ServerLog::Warn("replay worker not started ahead: " + failure);
      return;
    }
    GiveBack(std::move(w), ok, failure);
    if (!ok) return;
  }
}

void ReplayPool::GiveBack(std::unique_ptr<Worker> w, bool ok, const std::string& failure) {
  if (ok) {
    w->fresh = false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!stopping_) {
      idle_.push_back(std::move(w));
      lock.unlock();
      freed_.notify_one();
      return;
    }
  }
  const pid_t pid = w->pid;
  Kill(*w);
  bool stopping = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --live_;
    stopping = stopping_;
  }
  freed_.notify_one();
  if (!ok && !stopping) ServerLog::Warn("replay worker " + std::to_string(pid) + " replaced: " + failure);
}

int ReplayPool::started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

std::unique_ptr<ReplayPool::Worker> ReplayPool::Spawn(std::string* error) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *error = std::string("socketpair: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
  // The game logs as it plays; a worker's chatter is no server log.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing else of this process: a worker started while another thread holds a pipe or socket
  // open without close-on-exec would keep it open for its whole life (a peer waiting for its
  // end would never see one).
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::string exe = settings_.executable;
  std::string flag = ReplayWorker::kFlag;
  char* argv[] = {exe.data(), flag.data(), nullptr};
  // A process takes the policy of the thread that starts it, and the HTTP workers that start
  // most of them run as batch threads, which a woken one does not preempt. A replay is work a
  // request waits on: it runs under the normal policy whoever started it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sched_param normal{};
  posix_spawnattr_setschedpolicy(&attributes, SCHED_OTHER);
  posix_spawnattr_setschedparam(&attributes, &normal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSCHEDULER);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  if (rc != 0) {
    ::close(pair[0]);
    *error = "cannot start " + exe + ": " + std::strerror(rc);
    return nullptr;
  }
  auto w = std::make_unique<Worker>();
  w->pid = pid;
  w->fd = pair[0];
  return w;
}

void ReplayPool::Kill(Worker& w) {
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  if (w.pid > 0) {
    ::kill(w.pid, SIGKILL);
    while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  w.pid = -1;
}

bool ReplayPool::Exchange(Worker& w, const std::string& request, std::string& answer, std::string& failure) const {
  using clock = std::chrono::steady_clock;
  const auto deadline =
      clock::now() + std::chrono::milliseconds(settings_.timeLimitMs + (w.fresh ? settings_.startAllowanceMs : 0));
  size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = ::send(w.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = "the worker is gone";
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  char buf[4096];
  for (;;) {
    size_t eol = w.pending.find('\n');
    if (eol != std::string::npos) {
      answer = w.pending.substr(0, eol);
      w.pending.erase(0, eol + 1);
      return true;
    }
    if (w.pending.size() > 65536) {
      failure = "the worker's answer is too long";
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) {
      failure = "the replay ran out of time";
      return false;
    }
    pollfd p{w.fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      failure = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (r == 0) continue;
    ssize_t n = ::recv(w.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = "the worker ended during the replay";
      return false;
    }
    w.pending.append(buf, static_cast<size_t>(n));
  }
}

ReplayPool::Stats ReplayPool::stats() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stats_;
}

ReplayPool::Outcome ReplayPool::Replay(int seed, const std::string& inputLog) {
  Outcome out;
  // The log goes on one line; the decoder would refuse such bytes anyway.
  if (inputLog.find_first_of("\n\r") != std::string::npos) {
    out.failure = "the log holds a line break";
    return out;
  }
  const auto asked = std::chrono::steady_clock::now();
  std::unique_ptr<Worker> w;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool free = stopping_ || !idle_.empty() || live_ < max_;
    freed_.wait(lock, [this] { return stopping_ || !idle_.empty() || live_ < max_; });
    if (stopping_) {
      out.failure = "the replay pool is stopping";
      return out;
    }
    if (!free) {
      const double waited = MsSince(asked);
      ++stats_.waited;
      stats_.waitMs += waited;
      stats_.waitMaxMs = std::max(stats_.waitMaxMs, waited);
    }
    if (!idle_.empty()) {
      w = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++live_;
      ++started_;
    }
    stats_.busyPeak = std::max(stats_.busyPeak, ++busy_);
  }
  auto finish = [this](bool done, double spawnMs, double exchangeMs, double wallUs, double cpuUs) {
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
    ++(done ? stats_.replays : stats_.failed);
    if (spawnMs >= 0) {
      ++stats_.spawns;
      stats_.spawnMs += spawnMs;
    }
    stats_.exchangeMs += exchangeMs;
    stats_.exchangeMaxMs = std::max(stats_.exchangeMaxMs, exchangeMs);
    stats_.workerWallMs += wallUs / 1000;
    stats_.workerCpuMs += cpuUs / 1000;
  };
  double spawnMs = -1;
  if (!w) {
    const auto spawning = std::chrono::steady_clock::now();
    std::string error;
    w = Spawn(&error);
    spawnMs = MsSince(spawning);
    if (!w) {
      finish(false, spawnMs, 0, 0, 0);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --live_;
      }
      freed_.notify_one();
      ServerLog::Error("replay worker: " + error);
      out.failure = error;
      return out;
    }
  }
  std::string answer;
  const auto sending = std::chrono::steady_clock::now();
  bool ok = false;
  {
    // The caller is often a batch thread (an HTTP worker): woken by the answer it would wait
    // for the running thread's slice. While it waits on a replay it takes the normal policy.
    const NormalPolicy normal;
    ok = Exchange(*w, std::to_string(seed) + " " + inputLog + "\n", answer, out.failure);
  }
  const double exchangeMs = MsSince(sending);
  double wallUs = 0, cpuUs = 0;
  if (ok) {
    auto j = nlohmann::json::parse(answer, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("ok")) {
      ok = false;
      out.failure = "the worker's answer is not a replay result";
    } else {
      out.done = true;
      out.result = GameReplayResult::FromJson(j);
      wallUs = j.value(ReplayWorker::kWallKey, 0.0);
      cpuUs = j.value(ReplayWorker::kCpuKey, 0.0);
    }
  }
  finish(ok, spawnMs, exchangeMs, wallUs, cpuUs);
  GiveBack(std::move(w), ok, out.failure);
  return out;
}

}  // namespace bd::server
