// The server's connection layer over raw loopback sockets: requests that arrive split or
// several to a segment, the "100 Continue" hand-shake, answers larger than one gathered send,
// and a stop that does not wait for idle keep-alive connections to time out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/HttpServer.h"

namespace bd::server::test {
namespace {

class Connection {
 public:
  explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    timeval tv{5, 0};  // a reply that never comes fails the test instead of hanging it
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }

  // False once the peer has closed (or the send failed otherwise).
  bool TrySend(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Whether the peer has closed, without waiting for more than `ms`.
  bool ClosedWithin(int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  // Reads until `text` has arrived; false on time-out or close.
  bool ReadUntil(const std::string& text) {
    while (buffer_.find(text) == std::string::npos) {
      if (!More()) return false;
    }
    return true;
  }
  // One whole response (headers and a Content-Length body), taken off the buffer; empty on failure.
  std::string Response() {
    if (!ReadUntil("\r\n\r\n")) return {};
    const size_t headEnd = buffer_.find("\r\n\r\n") + 4;
    const size_t lengthAt = buffer_.find("Content-Length: ");
    if (lengthAt == std::string::npos || lengthAt > headEnd) return {};
    const size_t length = std::stoul(buffer_.substr(lengthAt + 16));
    while (buffer_.size() < headEnd + length) {
      if (!More()) return {};
    }
    std::string out = buffer_.substr(0, headEnd + length);
    buffer_.erase(0, headEnd + length);
    return out;
  }
  static std::string Body(const std::string& response) {
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
  }
  // True when the server closed the connection (and sent nothing more).
  bool ClosedByPeer() {
    char c;
    return ::recv(fd_, &c, 1, 0) == 0;
  }

 private:
  bool More() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

class ConnectionLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<HttpServer>();
    server_->set_keep_alive_timeout(30);
    server_->set_keep_alive_max_count(100);
    server_->Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("hello " + req.remote_addr, "text/plain");
    });
    server_->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "text/plain");
    });
    server_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
      std::string body;
      for (int i = 0; body.size() < 300000; ++i) body += std::to_string(i) + ",";
      res.set_content(body, "text/plain");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server_->is_running());
  }
  void TearDown() override { StopServer(); }
  void StopServer() {
    if (!server_) return;
    server_->Shutdown();
    if (listener_.joinable()) listener_.join();
    server_.reset();
  }

  static std::string Post(const std::string& body, const std::string& extraHeaders = "") {
    return "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
  }

  std::unique_ptr<HttpServer> server_;
  std::thread listener_;
  int port_ = 0;
};

TEST_F(ConnectionLayer, ManyRequestsOnOneConnectionEachGetTheirAnswerInOrder) {
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  for (int i = 0; i < 50; ++i) {
    const std::string body = "request " + std::to_string(i);
    c.Send(Post(body));
    const std::string response = c.Response();
    ASSERT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
    EXPECT_EQ(Connection::Body(response), body);
  }
  c.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Connection::Body(c.Response()), "hello 127.0.0.1");
}

TEST_F(ConnectionLayer, RequestsSplitAnywhereOrSharingASegmentAreAllAnswered) {
  const std::string three = Post("first") + "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n" + Post("third");
  struct Case {
    const char* name;
    size_t piece;  // bytes per send; 0 sends everything at once
  };
  for (const Case& k : {Case{"all in one send", 0}, Case{"one byte at a time", 1}, Case{"seven bytes", 7}}) {
    SCOPED_TRACE(k.name);
    Connection c(port_);
    ASSERT_TRUE(c.Connected());
    if (k.piece == 0) {
      c.Send(three);
    } else {
      for (size_t at = 0; at < three.size(); at += k.piece) {
        c.Send(three.substr(at, k.piece));
        if (at % 40 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    EXPECT_EQ(Connection::Body(c.Response()), "first");
    EXPECT_EQ(Connection::Body(c.Response()), "hello 127.0.0.1");
    EXPECT_EQ(Connection::Body(c.Response()), "third");
  }
}

// The client sends the body only after "100 Continue"; the server must send that line before it
// waits for the body, not gather it with the answer.
TEST_F(ConnectionLayer, ContinueReachesAClientThatWaitsForItBeforeSendingTheBody) {
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  const std::string body(3000, 'b');
  const std::string request = Post(body, "Expect: 100-continue\r\n");
  c.Send(request.substr(0, request.size() - body.size()));
  ASSERT_TRUE(c.ReadUntil("HTTP/1.1 100 Continue\r\n\r\n"));
  c.Send(body);
  ASSERT_TRUE(c.ReadUntil("HTTP/1.1 200 OK"));
}

TEST_F(ConnectionLayer, AnAnswerLargerThanOneGatheredSendArrivesWhole) {
  std::string expected;
  for (int i = 0; expected.size() < 300000; ++i) expected += std::to_string(i) + ",";
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  c.Send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Connection::Body(c.Response()), expected);
  // The connection is still usable afterwards.
  c.Send(Post("after"));
  EXPECT_EQ(Connection::Body(c.Response()), "after");
}

TEST_F(ConnectionLayer, ConnectionCloseIsHonouredAfterTheAnswer) {
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  c.Send("GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(Connection::Body(c.Response()), "hello 127.0.0.1");
  EXPECT_TRUE(c.ClosedByPeer());
}

// Idle keep-alive connections would otherwise hold the stop for their whole 30 s time-out.
TEST_F(ConnectionLayer, StopEndsIdleKeepAliveConnectionsAtOnce) {
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(idle.back()->Connected());
    idle.back()->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_FALSE(idle.back()->Response().empty());
  }
  const auto began = std::chrono::steady_clock::now();
  StopServer();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  for (auto& c : idle) EXPECT_TRUE(c->ClosedByPeer());
}

// One header byte at a time, each well inside the read time-out: the request as a whole still has
// to arrive by its deadline, so the connection is closed soon after it.
TEST_F(ConnectionLayer, ATricklingRequestIsCutAtItsDeadline) {
  server_->SetRequestLimits(std::chrono::milliseconds(1000), 1 << 20);
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  const std::string request = "GET /hello HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(200, 'p') + "\r\n\r\n";
  const auto began = std::chrono::steady_clock::now();
  bool closed = false;
  for (size_t i = 0; i < request.size() - 1 && !closed; ++i) {
    closed = !c.TrySend(request.substr(i, 1)) || c.ClosedWithin(100);
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(8)) break;
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(8));
}

// A chunked body has no length to check up front; the request's byte budget still ends it.
TEST_F(ConnectionLayer, ARequestBeyondItsByteBudgetIsCut) {
  server_->SetRequestLimits(std::chrono::milliseconds(10000), 4096);
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  std::string request = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string chunk(1000, 'z');
  for (int i = 0; i < 100; ++i) request += "3e8\r\n" + chunk + "\r\n";
  request += "0\r\n\r\n";
  c.TrySend(request);
  const std::string response = c.Response();
  EXPECT_EQ(response.find(chunk + chunk), std::string::npos) << "the whole body was taken";
  EXPECT_TRUE(c.ClosedWithin(5000));
  // A request within the budget on a new connection is served as before.
  Connection d(port_);
  d.Send(Post("small"));
  EXPECT_EQ(Connection::Body(d.Response()), "small");
}

// cpp-httplib would inflate a gzip body itself, past any size cap on what arrived: the body is
// handed on as it came, marked, never inflated.
TEST_F(ConnectionLayer, ACompressedBodyIsNeverInflated) {
  std::string packed;
  const std::string zeros(4 << 20, '\0');
  httplib::detail::gzip_compressor gzip;
  ASSERT_TRUE(gzip.compress(zeros.data(), zeros.size(), true, [&](const char* data, size_t n) {
    packed.append(data, n);
    return true;
  }));
  ASSERT_LT(packed.size(), 64u * 1024);
  server_->Post("/marked", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.body.size()) + " " + req.get_header_value(HttpServer::kRefusedEncodingHeader),
                    "text/plain");
  });
  Connection c(port_);
  ASSERT_TRUE(c.Connected());
  c.Send("POST /marked HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: " +
         std::to_string(packed.size()) + "\r\n\r\n" + packed);
  EXPECT_EQ(Connection::Body(c.Response()), std::to_string(packed.size()) + " gzip");
}

// One address may hold only so many connections; more are closed unanswered, and a freed place
// can be taken again.
TEST_F(ConnectionLayer, OneAddressHoldsAtMostItsShareOfConnections) {
  server_->SetMaxConnectionsPerAddress(2);
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<Connection>(port_));
    held.back()->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_FALSE(held.back()->Response().empty());
  }
  Connection third(port_);
  ASSERT_TRUE(third.Connected());
  EXPECT_TRUE(third.ClosedWithin(5000));
  // The held ones still work.
  held[0]->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_FALSE(held[0]->Response().empty());
  held.pop_back();
  // The server notices the close on its own time; a new connection gets in once it has.
  bool served = false;
  for (int i = 0; i < 50 && !served; ++i) {
    Connection next(port_);
    next.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    served = !next.Response().empty();
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(served);
}

}  // namespace
}  // namespace bd::server::test
