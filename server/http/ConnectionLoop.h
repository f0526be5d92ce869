#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace bd::server {

// Holds many open connections with few threads. A connection waiting for its next request is
// parked in an epoll set and costs memory only. The worker threads wait on those sets, a group
// of workers to each set; the one woken for a connection whose bytes have arrived serves them
// there and then (no hand-off to another thread) and parks it again, or closes it. A connection
// parked longer than the idle time-out is closed by a timer thread. Each connection is parked or
// with exactly one worker, never both.
//
// Why several sets: every wait's return and every re-arm takes the set's kernel lock, and with
// tens of workers on one set of thousands of connections the workers spent more time spinning
// on that lock than the re-arms took. Connections are dealt to the sets in turn; each set has
// enough workers that a few slow requests on it do not hold up the rest of its connections.
class ConnectionLoop {
 public:
  // One open socket as the loop holds it; deleting it closes it.
  class Connection {
   public:
    virtual ~Connection() = default;
    virtual int Socket() const = 0;

   private:
    friend class ConnectionLoop;
    uint64_t id_ = 0;
    int epollFd_ = -1;  // the set it is parked in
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

  // Workers to each epoll set: the sets are workers / this (at least one).
  static constexpr size_t kWorkersPerSet = 16;

  // Starts `workers` worker threads and the timer thread. Does nothing when already started or
  // once stopped.
  void Start(size_t workers, std::chrono::milliseconds idleTimeout, Serve serve);
  // Takes `connection` and waits for its first bytes; a stopped or unstarted loop closes it.
  void Add(std::unique_ptr<Connection> connection);
  // Lets the workers finish what they serve (a served connection is then closed instead of
  // parked), ends the threads and closes every parked connection. A stopped loop is not started
  // again.
  void Stop();
  // Connections waiting for their next request.
  size_t Parked() const;

 private:
  // Waits on the set `epollFd` and serves what it reports.
  void Work(int epollFd);
  // The parked connection `id` turned readable: taken off the idle list for this worker; null
  // when it was closed for its time-out meanwhile.
  Connection* Take(uint64_t id);
  // Back onto the idle list and armed for its next bytes, or closed when that cannot be.
  void Park(Connection* c);
  // Forgets `c` (under the lock); it is then closed by the caller.
  void ForgetLocked(Connection* c);
  // Puts `c` on the idle list and arms it (under the lock); false when epoll refused it.
  bool ParkLocked(Connection* c, int op);
  // The timer thread: closes the connections idle past their time-out.
  void CloseIdle();

  std::vector<int> epollFds_;  // one a group of workers
  int stopFd_ = -1;             // an eventfd, readable (for every worker) once stopping
  std::chrono::milliseconds idleTimeout_{10000};
  Serve serve_;
  std::vector<std::thread> workers_;
  std::thread timer_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;  // wakes the timer thread to end
  bool started_ = false;
  std::atomic<bool> stopping_{false};
  uint64_t nextId_ = 1;
  std::unordered_map<uint64_t, Connection*> open_;  // every connection held, parked or served
  std::list<Connection*> idle_;                      // the parked ones, the longest idle first
};

}  // namespace bd::server
