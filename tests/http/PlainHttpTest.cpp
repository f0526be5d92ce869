// Our own plain-http client through HttpClient: kept connections the server dropped, chunked
// replies, redirect targets, and https left to libcurl, which plain http never loads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/CurlLibrary.h"
#include "engine/http/HttpClient.h"
#include "net/NetTestSupport.h"

namespace bd::test {
namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

std::optional<HttpResponse> Fetch(HttpClient& client, const std::string& url) {
  HttpRequest r;
  r.url = url;
  r.timeoutSeconds = 5;
  std::optional<HttpResponse> got;
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  for (int i = 0; i < 5000 && !got; ++i) client.Wait(1);
  return got;
}

// A listener that plays a script: for each connection it accepts, the replies to give to its
// requests in turn; an empty reply closes the connection once that request has been read whole.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::vector<std::string>> connections) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, connections = std::move(connections)] {
      for (const auto& replies : connections) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        ++accepted_;
        std::string data;
        for (const std::string& reply : replies) {
          char buf[4096];
          while (data.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
          }
          data.erase(0, data.find("\r\n\r\n") + 4);  // GET requests: no body
          if (reply.empty()) break;
          ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(c);
      }
    });
  }
  ~ScriptedServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST(PlainHttpTest, AKeptConnectionDroppedBeforeTheReplyIsReplacedOnce) {
  // The first connection answers once, then closes on the second request without a word.
  ScriptedServer server({{kOk, ""}, {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond"}});
  HttpClient client;
  auto first = Fetch(client, server.Url("/1"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "ok");
  auto second = Fetch(client, server.Url("/2"));
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->Failed()) << second->error;
  EXPECT_EQ(second->body, "second");
  EXPECT_EQ(server.Accepted(), 2);
}

TEST(PlainHttpTest, ANewConnectionClosedWithoutAReplyIsAnError) {
  ScriptedServer server({{""}});
  HttpClient client;
  auto got = Fetch(client, server.Url("/"));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->networkError);
  EXPECT_EQ(got->status, 0);
  EXPECT_NE(got->error.find("without a reply"), std::string::npos) << got->error;
}

TEST(PlainHttpTest, ChunkedRepliesAndRedirectTargets) {
  Loopback server;
  server.SetReply([](const Seen& seen, httplib::Response& res) {
    if (seen.path == "/moved") {
      res.set_redirect("/there?x=1");
      return;
    }
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset < 3000) {
        std::string piece(1000, static_cast<char>('a' + offset / 1000));
        sink.write(piece.data(), piece.size());
      } else {
        sink.done();
      }
      return true;
    });
  });
  HttpClient client;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  auto chunked = Fetch(client, base + "/big");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 200);
  EXPECT_EQ(chunked->body, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
  auto moved = Fetch(client, base + "/moved");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->redirectUrl, base + "/there?x=1");
}

// In a fresh process (the death-test child re-runs this test alone), so no earlier https test
// has opened libcurl.
TEST(PlainHttpTest, PlainHttpNeverLoadsLibcurl) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Loopback server;
        HttpClient client;
        auto got = Fetch(client, "http://127.0.0.1:" + std::to_string(server.Port()) + "/x");
        std::ifstream maps("/proc/self/maps");
        std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        bool ok = got && got->status == 200 && !engine::CurlLibrary::Loaded() && all.find("libcurl") == std::string::npos;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PlainHttpTest, HttpsOpensLibcurlWhenAsked) {
  HttpClient client;
  ScriptedServer server({{kOk}});
  HttpRequest r;
  r.url = "https://127.0.0.1:1/";  // nothing listens: what matters is who tried
  r.timeoutSeconds = 2;
  std::optional<HttpResponse> got;
  client.Send(r, [&](const HttpResponse& res) { got = res; });
  for (int i = 0; i < 3000 && !got; ++i) client.Wait(1);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->networkError);
  EXPECT_TRUE(engine::CurlLibrary::Loaded());
  EXPECT_NE(engine::CurlLibrary::Get(), nullptr);
  // Plain http still works beside it, through the same waits.
  auto plain = Fetch(client, server.Url("/"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, "ok");
}

}  // namespace
}  // namespace bd::test
