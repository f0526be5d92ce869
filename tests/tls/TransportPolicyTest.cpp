// Which addresses the client reaches without TLS: this machine only, however the address is spelt.
#include <gtest/gtest.h>

#include "engine/http/TransportPolicy.h"

namespace bd::test {
namespace {

using engine::TransportPolicy;

TEST(TransportPolicyTest, LoopbackHosts) {
  for (const char* host : {"localhost", "LocalHost", "localhost.", "127.0.0.1", "127.9.8.7", "::1", "[::1]",
                           "0:0:0:0:0:0:0:1"})
    EXPECT_TRUE(TransportPolicy::IsLoopbackHost(host)) << host;
  for (const char* host : {"", "0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "example.com", "localhost.example.com",
                           "127.0.0.1.example.com", "::ffff:127.0.0.1", "[::1", "1"})
    EXPECT_FALSE(TransportPolicy::IsLoopbackHost(host)) << host;
}

TEST(TransportPolicyTest, PlainHttpIsOnlyForThisMachine) {
  struct Case {
    const char* url;
    // True means PlainHttpRefusal returns an empty string; otherwise it returns the reason.
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.example.com/api/", true},
      {"HTTPS://api.example.com/api/", true},
      {"http://127.0.0.1:8080/api/", true},
      {"http://localhost:8080/api/", true},
      {"http://[::1]:8080/api/", true},
      {"http://user@127.0.0.1/api/", true},
      {"http://api.example.com/api/", false},
      {"HTTP://API.EXAMPLE.COM/api/", false},
      {"http://10.1.2.3:8080/api/", false},
      {"http://0.0.0.0:8080/api/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@example.com/", false},  // the part before "@" is a user name
      {"api.example.com/api/", false},           // no scheme: fetched as http
  };
  for (const Case& c : cases) {
    const std::string refusal = TransportPolicy::PlainHttpRefusal(c.url);
    EXPECT_EQ(refusal.empty(), c.allowed) << c.url << ": " << refusal;
    if (!c.allowed) {
      EXPECT_NE(refusal.find("https://"), std::string::npos) << refusal;
    }
  }
}

}  // namespace
}  // namespace bd::test
