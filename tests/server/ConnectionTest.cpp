// The server's connection layer over raw loopback sockets: requests that arrive split or
// several to a segment, the "100 Continue" hand-shake, answers larger than one gathered send,
// a stop that does not wait for idle keep-alive connections to time out, and many more open
// connections than worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "http/HttpServer.h"

namespace bd::server::test {
namespace {

using Connection = RawConnection;

class ConnectionLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<HttpServer>();
    // Far fewer workers than the tests open connections: an idle one must not hold a worker.
    server_->SetWorkerThreads(Workers());
    server_->set_keep_alive_timeout(KeepAliveSeconds());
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
    // The library's backlog of 5 drops a burst of connects (each retried a second later).
    ASSERT_TRUE(server_->WidenBacklog());
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server_->is_running());
  }
  void TearDown() override { StopServer(); }
  virtual int KeepAliveSeconds() const { return 30; }
  virtual size_t Workers() const { return 2; }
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

// Every connection sends a request, then waits; then each, the last first, sends another on the
// same connection. With a thread per connection, two workers would serve two of them only.
TEST_F(ConnectionLayer, ManyMoreIdleConnectionsThanWorkersAreAllServed) {
  constexpr int kConnections = 40;
  std::vector<std::unique_ptr<Connection>> open;
  std::vector<std::string> sources;
  for (int i = 0; i < kConnections; ++i) {
    // Spread over addresses, each within its share of connections.
    sources.push_back("127.0.0." + std::to_string(2 + i / 8));
    open.push_back(std::make_unique<Connection>(port_, sources.back().c_str()));
    ASSERT_TRUE(open.back()->Connected());
    open.back()->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(Connection::Body(open.back()->Response()), "hello " + sources.back());
  }
  // Parked, not closed: each is answered on its own connection again.
  for (int i = kConnections - 1; i >= 0; --i) {
    open[static_cast<size_t>(i)]->Send(Post("again " + std::to_string(i)));
    EXPECT_EQ(Connection::Body(open[static_cast<size_t>(i)]->Response()), "again " + std::to_string(i));
  }
}

// A connection that sends nothing takes no worker either: the others are served meanwhile.
TEST_F(ConnectionLayer, SilentConnectionsDoNotKeepOthersWaiting) {
  std::vector<std::unique_ptr<Connection>> silent;
  for (int i = 0; i < 6; ++i) {
    silent.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(silent.back()->Connected());
  }
  // One that started a request and stalls holds a worker until its deadline, no more.
  Connection stalled(port_);
  stalled.Send("GET /hello HTTP/1.1\r\n");
  Connection c(port_);
  c.Send(Post("served"));
  EXPECT_EQ(Connection::Body(c.Response()), "served");
  for (auto& s : silent) {
    s->Send(Post("late"));
    EXPECT_EQ(Connection::Body(s->Response()), "late");
  }
}

class ShortKeepAlive : public ConnectionLayer {
 protected:
  int KeepAliveSeconds() const override { return 1; }
};

// A parked connection is closed at its idle time-out, one that never sent a byte as well, and
// their places are free again afterwards.
TEST_F(ShortKeepAlive, IdleConnectionsAreClosedAtTheirTimeOut) {
  server_->SetMaxConnectionsPerAddress(2);
  Connection used(port_);
  used.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_FALSE(used.Response().empty());
  Connection silent(port_);
  ASSERT_TRUE(silent.Connected());
  EXPECT_TRUE(used.ClosedWithin(5000));
  EXPECT_TRUE(silent.ClosedWithin(5000));
  bool served = false;
  for (int i = 0; i < 50 && !served; ++i) {
    Connection a(port_);
    Connection b(port_);
    a.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    b.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    served = !a.Response().empty() && !b.Response().empty();
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(served);
}

// The timer waits for the longest idle connection's time-out; that connection going away meanwhile
// (served and closed) must leave the timer keeping the others' time-outs. The pauses only place
// the close inside the timer's wait (it looks at the idle list once a time-out, 1 s here); the
// checks hold whatever the timing.
TEST_F(ShortKeepAlive, TheLongestIdleConnectionClosingMeanwhileLeavesTheOthersTimed) {
  Connection first(port_);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  first.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_FALSE(first.Response().empty());
  Connection second(port_);
  second.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_FALSE(second.Response().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  first.Send("GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_FALSE(first.Response().empty());
  EXPECT_TRUE(first.ClosedByPeer());
  EXPECT_TRUE(second.ClosedWithin(5000));
  Connection third(port_);
  third.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_FALSE(third.Response().empty());
}

// Workers enough for several epoll sets: every connection, in whichever set it was dealt to,
// is served, parked, served again, timed out and ended at a stop like in one set.
class SeveralSets : public ConnectionLayer {
 protected:
  size_t Workers() const override { return 3 * ConnectionLoop::kWorkersPerSet; }
  int KeepAliveSeconds() const override { return 2; }
};

TEST_F(SeveralSets, ConnectionsInEverySetAreServedWhileTheOthersIdle) {
  constexpr int kConnections = 12;  // four to each of the three sets
  std::vector<std::unique_ptr<Connection>> open;
  for (int i = 0; i < kConnections; ++i) {
    open.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(open.back()->Connected());
    open.back()->Send(Post("first " + std::to_string(i)));
    ASSERT_EQ(Connection::Body(open.back()->Response()), "first " + std::to_string(i));
  }
  // Each in turn while all the others sit parked, in its own set and in the others.
  for (int i = 0; i < kConnections; ++i) {
    open[static_cast<size_t>(i)]->Send(Post("again " + std::to_string(i)));
    EXPECT_EQ(Connection::Body(open[static_cast<size_t>(i)]->Response()), "again " + std::to_string(i));
  }
}

TEST_F(SeveralSets, IdleOnesAreClosedAtTheirTimeOutAndBusyOnesKept) {
  Connection idle(port_);
  idle.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_FALSE(idle.Response().empty());
  Connection busy(port_);  // the next set
  busy.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_FALSE(busy.Response().empty());
  // Busy: a request well within every time-out, until the idle one is gone.
  bool idleClosed = false;
  for (int i = 0; i < 40 && !idleClosed; ++i) {
    busy.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_FALSE(busy.Response().empty()) << "a busy connection was closed";
    idleClosed = idle.ClosedWithin(250);
  }
  EXPECT_TRUE(idleClosed);
  busy.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_FALSE(busy.Response().empty());
}

TEST_F(SeveralSets, StopEndsTheParkedConnectionsOfEverySet) {
  std::vector<std::unique_ptr<Connection>> open;
  for (int i = 0; i < 6; ++i) {
    open.push_back(std::make_unique<Connection>(port_));
    open.back()->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_FALSE(open.back()->Response().empty());
  }
  StopServer();
  for (auto& c : open) EXPECT_TRUE(c->ClosedWithin(2000));
}

}  // namespace
}  // namespace bd::server::test
