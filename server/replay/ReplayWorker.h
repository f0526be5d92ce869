#pragma once
#include <iosfwd>

namespace bd::server {

// The child side of the replay pool: a process of this same build that reads one request a
// line ("<seed> <input log text>") and answers each with one JSON line (GameReplayResult), until
// its input ends. Every program that can run a server (the client, the server, the test
// binaries) hands `--replay-worker` to it first thing in main.
class ReplayWorker {
 public:
  static constexpr const char* kFlag = "--replay-worker";
  // Beside the result in each answer: the replay's wall and CPU time in microseconds, for the
  // pool's figures of where a replay's time goes.
  static constexpr const char* kWallKey = "worker_wall_us";
  static constexpr const char* kCpuKey = "worker_cpu_us";
  // True when argv asks for a worker; the caller then returns Run()'s status from main.
  static bool Requested(int argc, char** argv);
  static int Run(std::istream& in, std::ostream& out);
  static int Run();
};

}  // namespace bd::server
