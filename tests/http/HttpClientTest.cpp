// The engine's HTTP client against a loopback server: methods, headers, bodies, status and
// error reporting, time-outs, cancellation, connection reuse and shutdown with transfers pending.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "net/NetTestSupport.h"

namespace bd::test {
namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

// Polls until `done` (or about five seconds).
bool PollUntil(HttpClient& c, const std::function<bool()>& done) {
  // The condition is tested before the first wait, so one that already holds costs nothing.
  // Otherwise each round gives the client one Wait(1), during which transfers advance and
  // callbacks run on this thread.
  for (int i = 0; i < 5000 && !done(); ++i) c.Wait(1);
  // Asked once more after the loop, so a result that arrives in the very last round still counts.
  return done();
}

// Gives each test its own server and client. Members are destroyed in reverse order, so the client
// goes first, while the server it may still be connected to is alive.
class HttpClientTest : public ::testing::Test {
 protected:
  Loopback server;
  HttpClient client;
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.Port()) + path; }
};

TEST_F(HttpClientTest, GetDeliversStatusAndBodyFromPollOnly) {
  server.ReplyWith(R"({"ok":true})");
  HttpRequest r;
  r.url = Url("/a?x=1");
  std::optional<HttpResponse> got;
  // The callback writes to a local by reference, so `got` has to outlive the transfer; waiting for
  // it below ensures that.
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  EXPECT_FALSE(got);  // never from Send
  ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, R"({"ok":true})");
  EXPECT_TRUE(got->error.empty());
  EXPECT_FALSE(got->Failed());
  // The query has to reach the server as part of the target, exactly as it was written in the
  // address.
  EXPECT_EQ(server.Requests()[0].target, "/a?x=1");
  // Once its callback has run, a transfer no longer counts as pending.
  EXPECT_EQ(client.Pending(), 0u);
}

// One-shot raw listener: keeps the request bytes exactly as they arrived.
class RawServer {
 public:
  RawServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one; getsockname then reads the chosen port
    // back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, when the socket is already listening and the port is known. A client can
    // therefore connect as soon as the constructor returns, even before the thread reaches accept.
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string data;
      char buf[4096];
      // Reads until the blank line after the headers and then as many body bytes as Content-Length
      // announces. For the nine-byte body {"a":"1"} it stops once the data reaches the blank
      // line's offset + 4 + 9. Without the length check, a body arriving in a later piece would be
      // missed.
      while (true) {
        auto end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
          auto cl = data.find("Content-Length: ");
          // 16 is the length of "Content-Length: ", and stoul stops at the carriage return after
          // the digits. A request without the header counts as having no body.
          size_t want = cl == std::string::npos ? 0 : std::stoul(data.substr(cl + 16));
          if (data.size() >= end + 4 + want) break;
        }
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
      }
      // Stored before the reply goes out, because the test reads Raw() as soon as it has received
      // that reply.
      raw_ = data;
      // The array includes a terminating zero, which the send leaves out by taking one from its
      // size. The reply asks for a close because this listener serves a single connection.
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      ::send(c, reply, sizeof reply - 1, 0);
      ::close(c);
    });
  }
  // Shutting the listener down wakes a thread still waiting in accept; otherwise the join would
  // block for ever in a test where no client connected.
  ~RawServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int Port() const { return port_; }
  const std::string& Raw() const { return raw_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string raw_;
};

// Uses the raw listener because the checks are about exact bytes: letter case, spacing and line
// ends that a parsed request would no longer show.
TEST_F(HttpClientTest, PostSendsHeadersAndBodyAndAnEmptyHeaderValue) {
  RawServer raw;
  HttpRequest r;
  r.method = "post";
  r.url = "http://127.0.0.1:" + std::to_string(raw.Port()) + "/p";
  r.SetJsonBody(R"({"a":"1"})");
  r.SetHeader("authorization", "");
  r.SetHeader("X-Trace", "t1");
  std::optional<HttpResponse> got;
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, "{}");
  const std::string& req = raw.Raw();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. It
  // also shows that the lower-case method was sent in capitals.
  EXPECT_EQ(req.rfind("POST /p HTTP/1.1\r\n", 0), 0u) << req;
  // A header with an empty value is still sent, as its name and a bare colon, and the name keeps
  // the caller's spelling.
  EXPECT_NE(req.find("\r\nauthorization:\r\n"), std::string::npos) << req;
  EXPECT_NE(req.find("\r\nX-Trace: t1\r\n"), std::string::npos) << req;
  EXPECT_NE(req.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << req;
  // With no Expect header the client does not hold the body back for an interim 100 reply, which
  // this listener would never send.
  EXPECT_EQ(req.find("Expect:"), std::string::npos) << req;
  EXPECT_EQ(req.substr(req.size() - 9), R"({"a":"1"})");
}

TEST_F(HttpClientTest, FormBodyMatchesTheAnalyticsVector) {
  const Json vectors = WireVectors();
  const Json& v = vectors["analytics"][1];
  // A vector of pairs rather than a map, since the encoded body is compared as one string and the
  // field order is part of it.
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& f : v["form_fields_in_order"]) fields.emplace_back(f[0], f[1]);
  HttpRequest r;
  r.method = "POST";
  r.url = Url("/api/game_event");
  r.SetForm(fields);
  // Checked before sending and again as received, so a failure tells an encoding mistake from a
  // transport one.
  EXPECT_EQ(r.body, v["form_body"].get<std::string>());
  bool done = false;
  client.Send(r, [&](const HttpResponse&) { done = true; });
  ASSERT_TRUE(PollUntil(client, [&] { return done; }));
  auto s = server.Requests()[0];
  EXPECT_EQ(s.body, v["form_body"].get<std::string>());
  EXPECT_EQ(s.Header("Content-Type"), "application/x-www-form-urlencoded");
}

// An error status still counts as a delivered reply: the body stays readable, while the error
// flags are set and the error text names the status.
TEST_F(HttpClientTest, HttpErrorKeepsTheBodyAndReportsAnError) {
  server.ReplyWith(R"({"code":5})", 404);
  HttpRequest r;
  r.url = Url("/missing");
  std::optional<HttpResponse> got;
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
  EXPECT_EQ(got->status, 404);
  EXPECT_EQ(got->body, R"({"code":5})");
  EXPECT_TRUE(got->HttpError());
  EXPECT_TRUE(got->Failed());
  EXPECT_NE(got->error.find("404"), std::string::npos);
}

// The server holds its reply for 1500 ms and the client may take 200 ms. The 1200 ms bound lies
// between the two, so passing it shows that the client gave up by itself instead of waiting for
// the reply. The status stays 0 because no reply head ever arrived.
TEST_F(HttpClientTest, WholeTransferTimeOut) {
  server.SetReply([](const Seen&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("{}", "application/json");
  });
  HttpRequest r;
  r.url = Url("/slow");
  r.timeoutSeconds = 0.2;
  std::optional<HttpResponse> got;
  auto start = std::chrono::steady_clock::now();
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
  EXPECT_TRUE(got->timedOut);
  EXPECT_TRUE(got->networkError);
  EXPECT_EQ(got->status, 0);
  EXPECT_FALSE(got->error.empty());
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkError) {
  int deadPort;
  {
    // Lives only long enough to learn a port number. When the block ends the server is gone, so a
    // connection to that port finds no listener.
    Loopback gone;
    deadPort = gone.Port();
  }
  HttpRequest r;
  r.url = "http://127.0.0.1:" + std::to_string(deadPort) + "/";
  std::optional<HttpResponse> got;
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
  EXPECT_TRUE(got->networkError);
  EXPECT_FALSE(got->error.empty());
}

// Unsupported schemes and malformed text fail through the callback like other errors, not inside
// Send. The empty body shows that the file address did not return a local file's contents.
TEST_F(HttpClientTest, OnlyWebAddressesAreFetched) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "not a url"}) {
    HttpRequest r;
    r.url = url;
    std::optional<HttpResponse> got;
    client.Send(r, [&](const HttpResponse& res) { got = res; });
    ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); })) << url;
    EXPECT_TRUE(got->networkError) << url;
    EXPECT_TRUE(got->body.empty()) << url;
  }
}

TEST_F(HttpClientTest, HttpsNeverFallsBackToPlainText) {
  // The loopback server speaks plain HTTP: a TLS client must fail rather than fall back.
  HttpRequest r;
  r.url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
  // Shorter than the roughly five seconds PollUntil allows, so even a stalled handshake ends in a
  // reported error before the polling gives up.
  r.timeoutSeconds = 3;
  std::optional<HttpResponse> got;
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
  EXPECT_TRUE(got->networkError);
}

// The two callbacks add 1 and 10, so the total tells who ran: 10 means only the transfer that was
// not cancelled, 11 would mean both. The server's 100 ms delay keeps both unfinished when the
// cancel comes.
TEST_F(HttpClientTest, CancelledTransferNeverCallsBack) {
  server.SetReply([](const Seen&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    res.set_content("{}", "application/json");
  });
  HttpRequest r;
  r.url = Url("/c");
  int calls = 0;
  auto id = client.Send(r, [&](const HttpResponse&) { ++calls; });
  auto other = client.Send(r, [&](const HttpResponse&) { calls += 10; });
  client.Poll();
  client.Cancel(id);
  client.Cancel(id);      // twice is harmless
  client.Cancel(424242);  // unknown too
  // Waits for the pending count instead of a callback, so the total is read only when nothing is
  // left that could still change it.
  ASSERT_TRUE(PollUntil(client, [&] { return client.Pending() == 0; }));
  EXPECT_EQ(calls, 10);
  (void)other;
}

// Cancelling and sending from inside a callback changes the client's transfers while it is
// delivering results. Which of the two requests finishes first is not fixed, hence the loose bound
// on the second.
TEST_F(HttpClientTest, CallbackMayCancelAnotherFinishedTransferAndSendMore) {
  HttpRequest r;
  r.url = Url("/x");
  int first = 0, second = 0, third = 0;
  engine::HttpRequestId secondId = 0;
  client.Send(r, [&](const HttpResponse&) {
    ++first;
    // The id is already set here although it is assigned after this Send, because callbacks run
    // from the later waits and never from Send itself.
    client.Cancel(secondId);
    client.Send(r, [&](const HttpResponse&) { ++third; });
  });
  secondId = client.Send(r, [&](const HttpResponse&) { ++second; });
  ASSERT_TRUE(PollUntil(client, [&] { return third == 1; }));
  EXPECT_EQ(first, 1);
  EXPECT_LE(second, 1);  // delivered before the cancel, or never
}

TEST_F(HttpClientTest, ConnectionsAreReused) {
  HttpRequest r;
  r.url = Url("/k");
  for (int i = 0; i < 3; ++i) {
    bool done = false;
    client.Send(r, [&](const HttpResponse&) { done = true; });
    // Each transfer is finished before the next is sent, which leaves its connection idle and free
    // to be taken again. An unchanged client port on the server side then means the same
    // connection.
    ASSERT_TRUE(PollUntil(client, [&] { return done; }));
  }
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].remotePort, reqs[1].remotePort);
  EXPECT_EQ(reqs[1].remotePort, reqs[2].remotePort);
}

// The engine sits in an inner block so that it is destroyed with five transfers unfinished while
// the server still runs. The counter outlives it and would show a callback made during the
// shutdown.
TEST(HttpClientShutdownTest, PendingTransfersAreDroppedWithoutCallbacks) {
  Loopback server;
  server.SetReply([](const Seen&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    res.set_content("{}", "application/json");
  });
  int calls = 0;
  {
    engine::Engine eng;
    auto& client = engine::InstallHttp(eng);
    // A second install returns the client that is already there instead of replacing it.
    EXPECT_EQ(&engine::InstallHttp(eng), &client);
    EXPECT_EQ(HttpClient::Find(), &client);
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow";
    for (int i = 0; i < 5; ++i) client.Send(r, [&](const HttpResponse&) { ++calls; });
    // One frame gets the transfers going; the server's 200 ms delay keeps all five pending for the
    // count below.
    eng.Step(1.0f / 60.0f);
    EXPECT_EQ(client.Pending(), 5u);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(HttpClient::Find(), nullptr);
}

TEST(HttpClientEngineTest, TheFrameLoopPollsTheClient) {
  Loopback server;
  engine::Engine eng;
  auto& client = engine::InstallHttp(eng);
  HttpRequest r;
  r.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/f";
  bool done = false;
  client.Send(r, [&](const HttpResponse&) { done = true; });
  // Nothing here calls Poll or Wait, so only Step can deliver the callback. The sleep gives the
  // server thread real time, since the frame length passed to Step does not make the loop wait.
  for (int i = 0; i < 2000 && !done; ++i) {
    eng.Step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace bd::test
