#include "http/ConnectionLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>

#include "util/ServerLog.h"

namespace bd::server {
namespace {

// One event a connection: a readable socket goes to one worker and no other until it is armed
// again. A peer's close wakes it too, so a closed connection leaves at once, not at its time-out.
constexpr uint32_t kArmed = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
// The event data of the stop eventfd; connections are numbered from 1.
constexpr uint64_t kStopEvent = 0;

void CloseAll(std::vector<ConnectionLoop::Connection*>& connections) {
  for (ConnectionLoop::Connection* c : connections) delete c;
  connections.clear();
}

}  // namespace

ConnectionLoop::ConnectionLoop() : stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ConnectionLoop::~ConnectionLoop() {
  Stop();
  if (stopFd_ >= 0) ::close(stopFd_);
  for (int fd : epollFds_) ::close(fd);
}

void ConnectionLoop::Start(size_t workers, std::chrono::milliseconds idleTimeout, Serve serve) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ || stopping_ || stopFd_ < 0) return;
  workers = std::max<size_t>(workers, 1);
  const size_t sets = std::max<size_t>(workers / kWorkersPerSet, 1);
  for (size_t i = 0; i < sets; ++i) {
    const int fd = ::epoll_create1(EPOLL_CLOEXEC);
    // Level-triggered and never read: once written, every worker's wait returns it.
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kStopEvent;
    if (fd < 0 || ::epoll_ctl(fd, EPOLL_CTL_ADD, stopFd_, &ev) != 0) {
      ServerLog::Error("connection loop cannot start: errno " + std::to_string(errno));
      if (fd >= 0) ::close(fd);
      for (int made : epollFds_) ::close(made);
      epollFds_.clear();
      return;
    }
    epollFds_.push_back(fd);
  }
  idleTimeout_ = idleTimeout;
  serve_ = std::move(serve);
  for (size_t i = 0; i < workers; ++i) {
    const int fd = epollFds_[i % sets];
    workers_.emplace_back([this, fd] { Work(fd); });
  }
  timer_ = std::thread([this] { CloseIdle(); });
  started_ = true;
}

void ConnectionLoop::Add(std::unique_ptr<Connection> connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_ || stopping_) return;  // closed by the unique_ptr
  Connection* c = connection.get();
  c->id_ = nextId_++;
  c->epollFd_ = epollFds_[c->id_ % epollFds_.size()];
  open_.emplace(c->id_, c);
  if (ParkLocked(c, EPOLL_CTL_ADD)) {
    connection.release();
    return;
  }
  open_.erase(c->id_);
}

bool ConnectionLoop::ParkLocked(Connection* c, int op) {
  c->idleUntil_ = std::chrono::steady_clock::now() + idleTimeout_;
  c->place_ = idle_.insert(idle_.end(), c);
  c->parked_ = true;
  epoll_event ev{};
  ev.events = kArmed;
  ev.data.u64 = c->id_;
  if (::epoll_ctl(c->epollFd_, op, c->Socket(), &ev) == 0) return true;
  idle_.erase(c->place_);
  c->parked_ = false;
  return false;
}

void ConnectionLoop::ForgetLocked(Connection* c) {
  open_.erase(c->id_);
  if (c->parked_) idle_.erase(c->place_);
  c->parked_ = false;
}

void ConnectionLoop::Park(Connection* c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && ParkLocked(c, EPOLL_CTL_MOD)) return;
    ForgetLocked(c);
  }
  delete c;
}

ConnectionLoop::Connection* ConnectionLoop::Take(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(id);
  if (it == open_.end() || !it->second->parked_) return nullptr;
  Connection* c = it->second;
  idle_.erase(c->place_);
  c->parked_ = false;
  return c;
}

void ConnectionLoop::Work(int epollFd) {
  for (;;) {
    // One event at a time: a worker holds no connection another idle worker could be serving.
    epoll_event ev{};
    const int n = ::epoll_wait(epollFd, &ev, 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ServerLog::Error("connection loop failed: errno " + std::to_string(errno));
      return;
    }
    if (n == 0) continue;
    if (ev.data.u64 == kStopEvent) return;
    Connection* c = Take(ev.data.u64);
    if (c == nullptr) continue;  // closed at its time-out just now
    bool keep = false;
    if (!stopping_) {
      try {
        keep = serve_(*c);
      } catch (const std::exception& e) {
        ServerLog::Warn(std::string("connection dropped: ") + e.what());
      }
    }
    if (keep) {
      Park(c);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ForgetLocked(c);
    }
    delete c;
  }
}

void ConnectionLoop::CloseIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<Connection*> expired;
  while (!stopping_) {
    // Nothing parked: one parked from now on is due no sooner than a full time-out from now, so
    // the timer need not be woken for it (that would cost a wake-up whenever every connection
    // is busy at once and one is parked again).
    if (idle_.empty()) {
      stopped_.wait_for(lock, idleTimeout_);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (idle_.front()->idleUntil_ > now) {
      // A copy: the connection may be taken, and closed, while this waits.
      const auto due = idle_.front()->idleUntil_;
      stopped_.wait_until(lock, due);
      continue;
    }
    while (!idle_.empty() && idle_.front()->idleUntil_ <= now) {
      Connection* c = idle_.front();
      // Out of the set first: a worker woken for it finds it gone (by its number, so nothing
      // points at the closed connection).
      ::epoll_ctl(c->epollFd_, EPOLL_CTL_DEL, c->Socket(), nullptr);
      ForgetLocked(c);
      expired.push_back(c);
    }
    lock.unlock();
    CloseAll(expired);
    lock.lock();
  }
}

void ConnectionLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
  stopped_.notify_all();
  // A worker in the middle of a request finishes it and closes its connection.
  for (std::thread& t : workers_) t.join();
  if (timer_.joinable()) timer_.join();
  std::vector<Connection*> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, c] : open_) left.push_back(c);
    open_.clear();
    idle_.clear();
  }
  CloseAll(left);
}

size_t ConnectionLoop::Parked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}

}  // namespace bd::server
