// The embedded start in two steps: a port first (its address known, nothing opened), the database
// and threads later. What connects in between waits and is answered, or refused if serving fails.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GameServer.h"
#include "support/FreshDir.h"

namespace bd::server::test {
namespace {

namespace fs = std::filesystem;

// A plain TCP connection to 127.0.0.1:port, -1 when refused.
int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // Ten seconds at most for each receive, so a server that never answers fails the test instead of
  // blocking it.
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

// Collects until the peer closes, an error occurs or the receive limit passes, then closes the
// descriptor; the caller must not use it again.
std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// Each test starts with a server neither bound nor serving, and with options that place the
// database in its own directory.
class BindThenServe : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = bd::test::FreshDir("bd_bind_serve_");
    options.dbPath = (dir / "server.db").string();
    options.quiet = true;
  }
  void TearDown() override {
    // Stopped first, so that the directory is not removed under a server still using its database.
    server.Stop();
    fs::remove_all(dir);
  }
  fs::path dir;
  ServerOptions options;
  GameServer server;
};

TEST_F(BindThenServe, ARequestSentBeforeServingIsAnsweredOnceItServes) {
  ASSERT_TRUE(server.Bind(options)) << server.LastError();
  ASSERT_GT(server.Port(), 0);
  EXPECT_FALSE(server.IsRunning());
  EXPECT_FALSE(fs::exists(options.dbPath)) << "nothing is opened before serving";
  const int early = Connect(server.Port());
  ASSERT_GE(early, 0) << "the port takes connections from Bind on";
  // "Connection: close" has the server end the connection after its answer, which is what lets
  // ReadAll return without waiting out its limit.
  const std::string request = "GET /tos.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // The kernel completes the connection and holds these bytes on a listening port, even though no
  // thread accepts yet.
  ASSERT_EQ(::send(early, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(server.Serve()) << server.LastError();
  EXPECT_TRUE(server.IsRunning());
  EXPECT_TRUE(fs::exists(options.dbPath));
  const std::string reply = ReadAll(early);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 200);
  EXPECT_FALSE(server.Serve()) << "serving twice";
}

TEST_F(BindThenServe, ServingThatFailsClosesThePortSoWaitingClientsAreRefused) {
  // Bind does not touch the path, so it still succeeds; the failure comes only when Serve opens
  // the database.
  fs::create_directories(options.dbPath);  // a folder where the database file should be
  ASSERT_TRUE(server.Bind(options)) << server.LastError();
  // Kept in a variable because the port is tried again after Serve has failed.
  const int port = server.Port();
  const int early = Connect(port);
  ASSERT_GE(early, 0);
  EXPECT_FALSE(server.Serve());
  EXPECT_FALSE(server.LastError().empty());
  EXPECT_FALSE(server.IsRunning());
  EXPECT_EQ(ReadAll(early), "") << "the waiting connection is closed unanswered";
  EXPECT_LT(Connect(port), 0) << "the port is closed";
}

// Without a Bind before it, Serve returns false and its error text names the missing step.
TEST_F(BindThenServe, ServingWithoutAPortSaysSo) {
  EXPECT_FALSE(server.Serve());
  EXPECT_NE(server.LastError().find("Bind first"), std::string::npos) << server.LastError();
}

}  // namespace
}  // namespace bd::server::test
