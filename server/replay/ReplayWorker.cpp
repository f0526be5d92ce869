/*
 * Runs the loop of a replay child process: a line comes in, its seed and input log are decoded and
 * replayed, and one JSON line goes out. Run() first moves the real standard output to a private
 * descriptor, then hands over to the stream version, which does the work and can also be driven
 * with other streams.
 */
#include "replay/ReplayWorker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <iostream>
#include <string>

#include "engine/platform/Log.h"
#include "game/GameReplay.h"
#include "game/InputLog.h"
#include "util/TextCheck.h"

namespace bd::server {

bool ReplayWorker::Requested(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], kFlag) == 0; }

namespace {

// The answers' own channel: whatever the game code prints must not land in it.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) {}

 protected:
  // No put area is set, so single characters arrive here. Zero for EOF means success, since it
  // differs from EOF.
  int overflow(int c) override {
    if (c == EOF) return 0;
    char ch = static_cast<char>(c);
    return xsputn(&ch, 1) == 1 ? c : EOF;
  }
  // A write may take fewer bytes than asked, so it goes on from where it stopped, and retries
  // after a signal. A short count on failure puts the ostream in a bad state, which ends Run.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, s + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return done;
      done += w;
    }
    return done;
  }

 private:
  int fd_;
};

double ThreadCpuUs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace

int ReplayWorker::Run() {
  // The copy must be made before dup2 points standard output at /dev/null; afterwards the original
  // would be lost.
  const int answers = ::dup(STDOUT_FILENO);
  const int sink = ::open("/dev/null", O_WRONLY);
  if (answers < 0 || sink < 0 || ::dup2(sink, STDOUT_FILENO) < 0) return 1;
  ::close(sink);
  FdBuf buf(answers);
  std::ostream out(&buf);
  return Run(std::cin, out);
}

int ReplayWorker::Run(std::istream& in, std::ostream& out) {
  // The designer data of this build, read once for every game the worker replays.
  GameReplayer replayer;
  std::string line;
  while (std::getline(in, line)) {
    // Both clocks start after the line has arrived, so waiting for a request is not counted, while
    // parsing and decoding are.
    const auto began = std::chrono::steady_clock::now();
    const double cpuBegan = ThreadCpuUs();
    GameReplayResult result;
    const size_t space = line.find(' ');
    const std::optional<int64_t> seed = space == std::string::npos ? std::nullopt : TextCheck::ParseInt(line.substr(0, space));
    // A missing space, an unparsable seed or one outside 32 bits, such as 2147483648, still gets
    // an answer, keeping one answer per request line.
    if (!seed || *seed < INT32_MIN || *seed > INT32_MAX) {
      result.error = "bad request line";
    } else {
      InputLogDecoding decoded = DecodeInputLog(std::string_view(line).substr(space + 1));
      if (!decoded.log) result.error = decoded.error;
      else result = replayer.Replay(static_cast<int>(*seed), *decoded.log);
    }
    nlohmann::ordered_json answer = result.ToJson();
    answer[kWallKey] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
    answer[kCpuKey] = ThreadCpuUs() - cpuBegan;
    out << answer.dump() << '\n';
    // Pushes the answer out before the next read blocks, as the other side may be waiting for it.
    out.flush();
    if (!out) return 1;
  }
  return 0;
}

}  // namespace bd::server
