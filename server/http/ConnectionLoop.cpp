#include "http/ConnectionLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <vector>

#include "util/ServerLog.h"

namespace bd::server {
namespace {

// One event a connection: a readable socket goes to one worker and no other until it is armed
// again. A peer's close wakes it too, so a closed connection leaves at once, not at its time-out.
constexpr uint32_t kArmed = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;

void CloseAll(std::vector<ConnectionLoop::Connection*>& connections) {
  for (ConnectionLoop::Connection* c : connections) delete c;
  connections.clear();
}

}  // namespace

ConnectionLoop::ConnectionLoop()
    : epollFd_(::epoll_create1(EPOLL_CLOEXEC)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (epollFd_ >= 0 && wakeFd_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  }
}

ConnectionLoop::~ConnectionLoop() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
}

void ConnectionLoop::Start(size_t workers, std::chrono::milliseconds idleTimeout, Serve serve) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ || stopping_ || epollFd_ < 0 || wakeFd_ < 0) return;
  idleTimeout_ = idleTimeout;
  serve_ = std::move(serve);
  workers_ = std::make_unique<httplib::ThreadPool>(workers > 0 ? workers : 1);
  thread_ = std::thread([this] { Run(); });
  started_ = true;
}

void ConnectionLoop::Add(std::unique_ptr<Connection> connection) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_ || stopping_) return;  // closed by the unique_ptr
  if (ParkLocked(connection.get(), EPOLL_CTL_ADD)) connection.release();
}

bool ConnectionLoop::ParkLocked(Connection* c, int op) {
  // The loop sleeps without a time-out while nothing is parked: it must learn of the first.
  if (idle_.empty()) Signal();
  c->idleUntil_ = std::chrono::steady_clock::now() + idleTimeout_;
  c->place_ = idle_.insert(idle_.end(), c);
  c->parked_ = true;
  epoll_event ev{};
  ev.events = kArmed;
  ev.data.ptr = c;
  if (::epoll_ctl(epollFd_, op, c->Socket(), &ev) == 0) return true;
  idle_.erase(c->place_);
  c->parked_ = false;
  return false;
}

void ConnectionLoop::Park(Connection* c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && ParkLocked(c, EPOLL_CTL_MOD)) return;
  }
  delete c;
}

void ConnectionLoop::Wake(Connection* c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!c->parked_) return;
    idle_.erase(c->place_);
    c->parked_ = false;
  }
  workers_->enqueue([this, c] { Work(c); });
}

void ConnectionLoop::Work(Connection* c) {
  bool keep = false;
  if (!stopping_) {
    try {
      keep = serve_(*c);
    } catch (const std::exception& e) {
      ServerLog::Warn(std::string("connection dropped: ") + e.what());
    }
  }
  if (keep) Park(c);
  else delete c;
}

int ConnectionLoop::CloseIdle() {
  std::vector<Connection*> expired;
  int wait = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    while (!idle_.empty() && idle_.front()->idleUntil_ <= now) {
      Connection* c = idle_.front();
      idle_.pop_front();
      c->parked_ = false;
      ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->Socket(), nullptr);
      expired.push_back(c);
    }
    if (!idle_.empty()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(idle_.front()->idleUntil_ - now);
      wait = static_cast<int>(std::max<int64_t>(1, left.count()));
    }
  }
  CloseAll(expired);
  return wait;
}

void ConnectionLoop::Run() {
  std::vector<epoll_event> events(512);
  int wait = -1;
  for (;;) {
    const int n = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), wait);
    if (n < 0 && errno != EINTR) {
      ServerLog::Error(std::string("connection loop failed: errno ") + std::to_string(errno));
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (events[static_cast<size_t>(i)].data.ptr == nullptr) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
        if (stopping_) return;
        continue;
      }
      Wake(static_cast<Connection*>(events[static_cast<size_t>(i)].data.ptr));
    }
    wait = CloseIdle();
  }
}

void ConnectionLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  Signal();
  if (thread_.joinable()) thread_.join();
  // Queued and running work sees the stop and closes its connection rather than park it.
  if (workers_) workers_->shutdown();
  std::vector<Connection*> parked;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection* c : idle_) {
      c->parked_ = false;
      parked.push_back(c);
    }
    idle_.clear();
  }
  CloseAll(parked);
}

void ConnectionLoop::Signal() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

size_t ConnectionLoop::Parked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}

}  // namespace bd::server
