#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "http/HttpLib.h"

namespace bd::server {

// Holds many open connections with few threads. A connection waiting for its next request is
// parked on one epoll thread and costs memory only; once bytes arrive it is handed to a small
// pool of worker threads, which serve what came and park it again (or close it). A connection
// parked longer than the idle time-out is closed. Each connection is on the loop or on exactly
// one worker at a time, never both.
class ConnectionLoop {
 public:
  // One open socket as the loop holds it; deleting it closes it.
  class Connection {
   public:
    virtual ~Connection() = default;
    virtual int Socket() const = 0;

   private:
    friend class ConnectionLoop;
    bool parked_ = false;
    std::chrono::steady_clock::time_point idleUntil_;
    std::list<Connection*>::iterator place_;
  };
  // Serves what has arrived on a connection, on a worker thread: true parks it for its next
  // request, false closes it.
  using Serve = std::function<bool(Connection&)>;

  ConnectionLoop();
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Starts the loop thread and `workers` worker threads. Does nothing when already started or
  // once stopped.
  void Start(size_t workers, std::chrono::milliseconds idleTimeout, Serve serve);
  // Takes `connection` and waits for its first bytes; a stopped or unstarted loop closes it.
  void Add(std::unique_ptr<Connection> connection);
  // Closes every parked connection, lets the workers finish (a served connection is then closed
  // instead of parked) and ends the threads. A stopped loop is not started again.
  void Stop();
  // Connections waiting for their next request.
  size_t Parked() const;

 private:
  void Run();
  // A parked connection turned readable: off the idle list, onto a worker.
  void Wake(Connection* c);
  void Work(Connection* c);
  // Back onto the idle list and armed for its next bytes, or closed when that cannot be.
  void Park(Connection* c);
  // Closes the connections idle past their time-out; the wait in ms until the next one is due
  // (-1: none parked).
  int CloseIdle();
  // Puts `c` on the idle list and arms it (under the lock); false when epoll refused it.
  bool ParkLocked(Connection* c, int op);
  // Wakes the loop thread, to stop or to time the idle list anew.
  void Signal();

  int epollFd_ = -1;
  int wakeFd_ = -1;  // an eventfd that wakes the loop thread
  std::chrono::milliseconds idleTimeout_{10000};
  Serve serve_;
  std::unique_ptr<httplib::ThreadPool> workers_;
  std::thread thread_;
  mutable std::mutex mutex_;
  bool started_ = false;
  std::atomic<bool> stopping_{false};
  std::list<Connection*> idle_;  // parked connections, the longest idle first
};

}  // namespace bd::server
