#pragma once
// Many idle keep-alive connections held open against a server, from a child process of their own
// (each connection is a file at both ends; one process holding both would need twice the open
// files). Each connection comes from its own loopback source address among many (all of 127/8
// is this machine), a few to an address, sends one request, reads its answer and then waits.
// Fork it before any thread exists: the child only makes plain system calls.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bd::bench {

class IdleHold {
 public:
  // Connections per source address (the server's default cap per address is 16).
  static constexpr int kPerAddress = 8;

  // Forks the holder; false when it cannot.
  bool Fork() {
    int down[2];
    int up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return false;
    child_ = ::fork();
    if (child_ < 0) return false;
    if (child_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      _exit(Serve(down[0], up[1]));
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
    return true;
  }

  // Opens `count` connections to 127.0.0.1:`port`, each answered once; how many were.
  int Open(int port, int count) { return Ask("open " + std::to_string(port) + " " + std::to_string(count)); }
  // Sends a second request on every held connection; how many were answered (an idle connection
  // the server closed or lost is not).
  int Check() { return Ask("check"); }
  void End() {
    if (child_ <= 0) return;
    Ask("quit");
    ::close(toChild_);
    ::close(fromChild_);
    ::waitpid(child_, nullptr, 0);
    child_ = 0;
  }
  ~IdleHold() { End(); }

 private:
  int Ask(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    return ReadNumber(fromChild_);
  }
  static int ReadNumber(int fd) {
    std::string text;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') text += c;
    return text.empty() ? -1 : std::atoi(text.c_str());
  }
  static void Reply(int fd, int n) {
    const std::string text = std::to_string(n) + "\n";
    [[maybe_unused]] const ssize_t w = ::write(fd, text.data(), text.size());
  }
  // The answer to one small request: its status line has come.
  static bool Answered(int fd) {
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n >= 12 && std::memcmp(buf, "HTTP/1.1 ", 9) == 0;
  }
  static bool SendRequest(int fd) {
    static const char kRequest[] = "GET /bench/idle HTTP/1.1\r\nHost: x\r\n\r\n";
    return ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1);
  }
  static int Connect(int port, int index) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int address = index / kPerAddress;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | (static_cast<uint32_t>(address / 250) << 8) |
                                 static_cast<uint32_t>(address % 250 + 1));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // Sends on every connection first, then reads: the server has them all at once.
  static int RoundTrip(const std::vector<int>& fds) {
    std::vector<bool> sent(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) sent[i] = SendRequest(fds[i]);
    int answered = 0;
    for (size_t i = 0; i < fds.size(); ++i) answered += sent[i] && Answered(fds[i]);
    return answered;
  }
  static int Serve(int in, int out) {
    std::vector<int> fds;
    for (;;) {
      std::string line;
      char c;
      while (::read(in, &c, 1) == 1 && c != '\n') line += c;
      int port = 0;
      int count = 0;
      if (std::sscanf(line.c_str(), "open %d %d", &port, &count) == 2) {
        for (int i = 0; i < count; ++i) {
          const int fd = Connect(port, i);
          if (fd >= 0) fds.push_back(fd);
        }
        Reply(out, RoundTrip(fds));
      } else if (line == "check") {
        Reply(out, RoundTrip(fds));
      } else {
        for (int fd : fds) ::close(fd);
        Reply(out, 0);
        return 0;
      }
    }
  }

  pid_t child_ = 0;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace bd::bench
