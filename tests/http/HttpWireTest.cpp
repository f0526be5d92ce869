// Our plain-http client's pieces: addresses taken apart, requests written, replies read in
// whatever pieces the connection delivers them.
#include <gtest/gtest.h>

#include <string>

#include "engine/http/HttpUrl.h"
#include "engine/http/HttpWire.h"

namespace bd::test {
namespace {

using engine::HttpReplyReader;
using engine::HttpRequest;
using engine::HttpUrl;
using engine::HttpWire;
using State = HttpReplyReader::State;

// Each row gives an address and the parts expected from it. The scheme comes out in lower case
// while the host keeps its spelling, and an address without a scheme counts as http.
TEST(HttpUrlTest, TakesAddressesApart) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* target;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/api/x?a=1#frag", "http", "127.0.0.1", 8080, "/api/x?a=1"},
      {"HTTPS://Example.com", "https", "Example.com", 443, "/"},
      {"http://[::1]:81/p", "http", "::1", 81, "/p"},
      {"http://user:pw@localhost/", "http", "localhost", 80, "/"},
      {"http://127.0.0.1@example.com/", "http", "example.com", 80, "/"},
      {"http://a.example?q", "http", "a.example", 80, "/?q"},
      {"localhost:9000/api/", "http", "localhost", 9000, "/api/"},
      {"ftp://127.0.0.1/f", "ftp", "127.0.0.1", 0, "/f"},
  };
  for (const Case& c : cases) {
    auto url = HttpUrl::Parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
    EXPECT_EQ(url->target, c.target) << c.text;
  }
  // Refused outright: a missing host, blanks, ports outside 1 to 65535 or with stray characters,
  // and broken brackets. So is a line break in the path, which would otherwise end the request
  // line early and start a header of its own.
  for (const char* bad : {"", "http://", "http:///x", "http://a b/", "http://h:0/", "http://h:65536/", "http://h:8x/",
                          "http://[::1/", "http://[::1]x/", "http://h/\r\nX: y"})
    EXPECT_FALSE(HttpUrl::Parse(bad)) << bad;
}

// From /pay/page?x=1, a relative path replaces the last segment and the old query, a bare query
// keeps the path, and a leading double slash keeps only the scheme.
TEST(HttpUrlTest, ResolvesRedirectTargets) {
  const HttpUrl base = *HttpUrl::Parse("http://127.0.0.1:9/pay/page?x=1");
  EXPECT_EQ(HttpUrl::Resolve(base, "https://other.example/done"), "https://other.example/done");
  EXPECT_EQ(HttpUrl::Resolve(base, "/top"), "http://127.0.0.1:9/top");
  EXPECT_EQ(HttpUrl::Resolve(base, "next?y=2"), "http://127.0.0.1:9/pay/next?y=2");
  EXPECT_EQ(HttpUrl::Resolve(base, "?y=2"), "http://127.0.0.1:9/pay/page?y=2");
  EXPECT_EQ(HttpUrl::Resolve(base, "//cdn.example/a"), "http://cdn.example/a");
}

TEST(HttpWireTest, RequestCarriesHostHeadersAndFraming) {
  HttpRequest r;
  r.method = "post";
  r.SetJsonBody(R"({"a":1})");
  r.SetHeader("authorization", "");
  r.SetHeader("Content-Length", "999");  // framing is the client's: never the caller's
  // A line break inside a value would turn its remainder into a separate header, so no trace of
  // that remainder may reach the wire.
  r.SetHeader("X-Bad", "v\r\nInjected: 1");
  // The request's own url is left unset: the request line and Host are built from the parsed
  // address passed beside it.
  const std::string wire = HttpWire::FormatRequest(r, *HttpUrl::Parse("http://127.0.0.1:8080/api/x?a=1"));
  EXPECT_EQ(wire.rfind("POST /api/x?a=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n", 0), 0u) << wire;
  EXPECT_NE(wire.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\r\nauthorization:\r\n"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\r\nContent-Length: 7\r\n"), std::string::npos) << wire;
  EXPECT_EQ(wire.find("999"), std::string::npos) << wire;
  EXPECT_EQ(wire.find("Injected"), std::string::npos) << wire;
  // Eleven bytes are the four that end the headers plus the seven of the body, the same seven that
  // Content-Length announced.
  EXPECT_EQ(wire.substr(wire.size() - 11), "\r\n\r\n{\"a\":1}");

  HttpRequest get;
  get.url = "http://localhost/";
  const std::string g = HttpWire::FormatRequest(get, *HttpUrl::Parse("http://localhost/"));
  // Compared whole, to show what is absent: no Content-Length for a GET without a body, and no
  // port in Host when it is the scheme's default.
  EXPECT_EQ(g, "GET / HTTP/1.1\r\nHost: localhost\r\nAccept: */*\r\n\r\n");
}

// One reply and what the reader should make of it. The status and body are compared only when the
// end is Done; a Failed row needs an error text instead, while keepAlive is checked for both.
struct ReplyCase {
  const char* name;
  std::string wire;
  bool closeAfter;  // the server closes once it has sent
  State end;
  int status;
  std::string body;
  bool keepAlive;
};

// Fed whole, and again one byte at a time: the pieces must not matter.
TEST(HttpReplyReaderTest, ReadsRepliesInAnyPieces) {
  // In the chunked row the extension after the size and the trailer after the zero chunk are
  // skipped, leaving "hello" and "!". The interim 100 reply is passed over for the 201 behind it.
  // A reply with neither length nor chunks ends only when the server closes, so its connection
  // cannot be kept.
  const ReplyCase cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::Done, 200, "hello", true},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n1\r\n!\r\n0\r\nX-T: 1\r\n\r\n", false,
       State::Done, 200, "hello!", true},
      {"to the close", "HTTP/1.1 200 OK\r\n\r\nall of it", true, State::Done, 200, "all of it", false},
      {"close asked", "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}", false, State::Done, 404, "{}",
       false},
      {"http 1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false, State::Done, 200, "ok", false},
      {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx", false, State::Done, 201, "x",
       true},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Done, 204, "", true},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, State::Failed, 200, "abc", false},
      {"not http", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed, 0, "", false},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", false, State::Failed, 0, "", false},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", false, State::Failed, 0, "", false},
      {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Failed, 200, "", false},
      {"unknown encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, State::Failed, 0, "", false},
      {"nothing", "", true, State::Failed, 0, "", false},
  };
  for (const ReplyCase& c : cases) {
    for (bool bytewise : {false, true}) {
      HttpReplyReader r;
      // Holds the answer to the latest piece only. Fed bytewise, a reader that has already failed
      // must therefore go on reporting Failed for the bytes that follow.
      State s = State::Reading;
      if (bytewise)
        for (char ch : c.wire) s = r.Feed(std::string_view(&ch, 1));
      else
        s = r.Feed(c.wire);
      // The close decides two kinds of row: it completes a body of unstated length, but fails one
      // that got 3 of its 10 announced bytes.
      if (c.closeAfter) s = r.Closed();
      const std::string what = std::string(c.name) + (bytewise ? " (bytewise)" : "");
      EXPECT_EQ(s, c.end) << what << ": " << r.error();
      if (c.end == State::Done) {
        EXPECT_EQ(r.status(), c.status) << what;
        EXPECT_EQ(r.body(), c.body) << what;
      } else {
        EXPECT_FALSE(r.error().empty()) << what;
      }
      EXPECT_EQ(r.KeepAlive(), c.keepAlive) << what;
    }
  }
}

// A reply to HEAD may announce a length, here 50, without sending a body. The reader must finish
// at the blank line, or it would wait for bytes that never come.
TEST(HttpReplyReaderTest, HeadRepliesHaveNoBodyAndHeadersAreFoundInAnyCase) {
  HttpReplyReader r(/*headRequest=*/true);
  EXPECT_EQ(r.Feed("HTTP/1.1 302 Found\r\nlocation:  /next \r\nContent-Length: 50\r\n\r\n"), State::Done);
  EXPECT_EQ(r.Header("Location"), "/next");
  EXPECT_TRUE(r.body().empty());
  EXPECT_TRUE(r.KeepAlive());
}

// The body ends after its one announced byte. Anything beyond it answers no request, and on a kept
// connection it would be taken for the start of the next reply.
TEST(HttpReplyReaderTest, BytesAfterTheReplyMeanTheConnectionIsNotKept) {
  HttpReplyReader r;
  EXPECT_EQ(r.Feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxHTTP/1.1 200 OK\r\n"), State::Done);
  EXPECT_EQ(r.body(), "x");
  EXPECT_FALSE(r.KeepAlive());
}

}  // namespace
}  // namespace bd::test
